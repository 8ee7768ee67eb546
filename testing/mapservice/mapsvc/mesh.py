"""Unit codes, real scales and the mesh keys that address server data."""
from dataclasses import dataclass

X0 = 0x1A800  # 106 degrees east, in unit codes (longitude / 900)
Y0 = 0x4400  # 11 degrees 20 minutes north, in unit codes (latitude / 600)
LON_PER_CODE = 900  # position units (1/256 arc-second) per unit code
LAT_PER_CODE = 600
REAL_SCALES = (781, 1562, 3125, 6250, 12500, 25000, 50000, 100000, 200000, 400000,
               800000, 1600000, 3200000, 6400000)
CITY_SCALE_IDS = range(0, 3)  # data of 1:3,125 and finer are city data


def scale_id(real_scale):
    return REAL_SCALES.index(real_scale) if real_scale in REAL_SCALES else -1


def unit_size(real_scale):
    """Unit size in unit codes: 1 for 1:781 up to 8192 for 1:6,400,000."""
    return (real_scale + 1) * 8192 // 6400000


def subdivisions(sid):
    """Units of a scale across one second-level mesh."""
    return 2 ** (7 - sid) if sid < 7 else 1


def _tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


@dataclass(frozen=True)
class MeshKey:
    mesh_code: int
    scale_id: int
    xpos: int
    ypos: int

    def query(self):
        return f"MeshCode={self.mesh_code}&ScaleID={self.scale_id}&Xpos={self.xpos}&Ypos={self.ypos}"


def compute_mesh_key(x, y, sid):
    """Key of the unit of scale `sid` holding unit code (x, y); None west or south of the grid."""
    if x < X0 or y < Y0:
        return None
    c = 2 ** sid
    lon = (c * ((x - X0) // c) + X0) * LON_PER_CODE
    lat = (c * ((y - Y0) // c) + Y0) * LAT_PER_CODE
    p, u = lat // 614400, lon // 921600 - 100
    q, v = (lat % 614400) // 76800, (lon % 921600) // 115200
    n = subdivisions(sid)
    return MeshKey(p * 10000 + u * 100 + q * 10 + v, sid,
                   (lon % 115200) // (115200 // n), (lat % 76800) // (76800 // n))


def mesh_key_origin(key):
    """Unit codes of the south-west corner of the unit a key names."""
    n = subdivisions(key.scale_id)
    u, v = (key.mesh_code // 100) % 100, key.mesh_code % 10
    p, q = (key.mesh_code // 10000) % 100, (key.mesh_code // 10) % 10
    x = ((u + 100) * 921600 + key.xpos * 921600 // 8 // n + v * 921600 // 8) // 900
    y = (p * 614400 + q * 614400 // 8 + key.ypos * 614400 // 8 // n) // 600
    return x, y


def data_scale(real_scale, magnification):
    if real_scale == 1562:
        return magnification * 15625 // 10
    if real_scale == 781:
        return magnification * 78125 // 100
    return magnification * real_scale


def unit_query(x, y, real_scale, magnification=None):
    """The query string the viewer appends to its display URL for the unit (x, y) of a real scale."""
    if magnification is None:
        magnification = 2 if real_scale in (6250, 781) else 1
    d = data_scale(real_scale, magnification)
    s = unit_size(d)
    ax, ay = s * _tdiv(x - X0, s) + X0, s * _tdiv(y - Y0, s) + Y0
    key = compute_mesh_key(ax, ay, scale_id(d)) if ax >= X0 and ay >= Y0 else None
    kind = "city" if d <= 3125 else "base"
    mesh, xpos, ypos = (key.mesh_code, key.xpos, key.ypos) if key else (0, 0, 0)
    return f"Type={kind}&MeshCode={mesh}&ScaleID={scale_id(d)}&Xpos={xpos}&Ypos={ypos}"
