#include <rpc/activation.h>
#include <rpc/connection.h>
#include <rpc/errors.h>
#include <rpc/marshal.h>

#include <base/mutex.h>
#include <base/no_destructor.h>
#include <com/activation.h>
#include <registry/registry.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace rpc {

namespace {

std::atomic<int64_t> g_start_timeout_ms{10000};

struct Connections {
  base::Mutex lock;
  std::map<CLSID, std::shared_ptr<Connection>> by_class GUARDED_BY(lock);
};

Connections& Cache() {
  static base::NoDestructor<Connections> c;
  return *c;
}

bool NoServer(int error) { return error == ENOENT || error == ECONNREFUSED; }

// Starts `program` with the embedding switch, passing our registry root on
// so the server reads the same registry. The child is reaped by a thread of
// its own; `exited` tells when it is gone.
HRESULT Spawn(const std::string& program, std::shared_ptr<std::atomic<bool>> exited) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).substr(0, 17) != "ZN_REGISTRY_ROOT=") env_text.emplace_back(*e);
  env_text.push_back("ZN_REGISTRY_ROOT=" + registry::GetRoot());
  std::vector<char*> envp;
  for (auto& s : env_text) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string arg0 = program, embedding = "-Embedding";
  char* argv[] = {arg0.data(), embedding.data(), nullptr};
  // The server outlives this client: a session of its own (so a terminal's
  // signals to the client's group do not reach it) and no share of the
  // client's standard streams, so a client whose output is read through a
  // pipe is not held open by the server that outlives it.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (spawned != 0) return CO_E_SERVER_EXEC_FAILURE;
  std::thread([pid, exited] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    *exited = true;
  }).detach();
  return S_OK;
}

// Connects to the server of `clsid`, starting it when none listens.
HRESULT ConnectOrStart(REFCLSID clsid, UniqueFd* out) {
  auto dir = RuntimeDir();
  if (!dir) return E_ACCESSDENIED;
  const auto socket = SocketPath(*dir, clsid);
  int error = 0;
  *out = Connect(socket, &error);
  if (*out) return S_OK;
  if (!NoServer(error)) return E_ACCESSDENIED;

  // One client at a time starts the server; the others find it running.
  const auto lock_path = *dir / (com::FormatGuid(clsid) + ".start.lock");
  UniqueFd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!lock || ::flock(lock.get(), LOCK_EX) != 0) return CO_E_SERVER_EXEC_FAILURE;
  *out = Connect(socket, &error);
  if (*out) return S_OK;

  auto program = registry::ReadText(HKEY_CLASSES_ROOT, "CLSID\\" + com::FormatGuid(clsid) + "\\LocalServer32");
  if (!program || program->empty()) return REGDB_E_CLASSNOTREG;
  auto exited = std::make_shared<std::atomic<bool>>(false);
  HRESULT hr = Spawn(*program, exited);
  if (FAILED(hr)) return hr;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_start_timeout_ms.load());
  for (;;) {
    *out = Connect(socket, &error);
    if (*out) return S_OK;
    if (!NoServer(error)) return E_ACCESSDENIED;
    if (*exited || std::chrono::steady_clock::now() >= deadline) return CO_E_SERVER_EXEC_FAILURE;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

HRESULT ConnectionFor(REFCLSID clsid, std::shared_ptr<Connection>* out) {
  Connections& c = Cache();
  base::MutexLock guard(c.lock);
  auto& cached = c.by_class[clsid];
  if (!cached || cached->closed()) {
    UniqueFd fd;
    HRESULT hr = ConnectOrStart(clsid, &fd);
    if (FAILED(hr)) return hr;
    cached = Connection::Start(std::move(fd));
    if (!cached) return RPC_E_OUT_OF_RESOURCES;
  }
  *out = cached;
  return S_OK;
}

void Forget(REFCLSID clsid, const std::shared_ptr<Connection>& connection) {
  Connections& c = Cache();
  base::MutexLock guard(c.lock);
  auto it = c.by_class.find(clsid);
  if (it != c.by_class.end() && it->second == connection) c.by_class.erase(it);
  connection->Close();
}

}  // namespace

void SetStartTimeout(std::chrono::milliseconds timeout) { g_start_timeout_ms = timeout.count(); }

HRESULT GetLocalServerClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!FindMarshaler(riid)) return E_NOINTERFACE;
  // A server that is stopping refuses, having given up its socket and its
  // instance lock first; the next attempt finds or starts the next server
  // while the old process ends.
  HRESULT hr = E_FAIL;
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::shared_ptr<Connection> connection;
    hr = ConnectionFor(clsid, &connection);
    if (FAILED(hr)) return hr;
    std::vector<uint8_t> out;
    hr = connection->Call(0, riid, 0, {}, &out);
    if (SUCCEEDED(hr)) {
      Reader r(out);
      hr = ReadInterface(r, connection, riid, ppv);
      return SUCCEEDED(hr) && !*ppv ? E_NOINTERFACE : hr;
    }
    if (hr != CO_E_SERVER_STOPPING && hr != RPC_E_DISCONNECTED) return hr;
    Forget(clsid, connection);
  }
  return hr;
}

void InstallLocalServerActivator() { com::SetLocalServerActivator(&GetLocalServerClassObject); }

}  // namespace rpc
