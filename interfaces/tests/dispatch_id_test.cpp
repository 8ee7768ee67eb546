// Dispatch identifiers of the shared dual interfaces, looked up in their
// generated dispatch tables the way late-bound callers (page scripts) reach
// them, and a sample of identifiers.
#include <gtest/gtest.h>

#include <com/guid.h>
#include <interfaces/command_hub.h>
#include <interfaces/loader.h>
#include <interfaces/map_engine.h>
#include <interfaces/map_window.h>
#include <interfaces/positions.h>
#include <interfaces/skin.h>

#include <cstring>
#include <string>

namespace {

// The invoke kind is part of the key because a property's getter and setter share one name, and
// usually one identifier too, as with Longitude.
struct DispidCase {
  const char* name;
  WORD invkind;
  DISPID expected;
};

constexpr WORD kMethod = DISPATCH_METHOD;
constexpr WORD kGet = DISPATCH_PROPERTYGET;
constexpr WORD kPut = DISPATCH_PROPERTYPUT;

// The DISPID of the member `name` with `invkind`, or a marker when absent.
constexpr DISPID kAbsent = 0x7EADBEEF;
// The name must match in letter case and the kind must be equal, not merely share a bit. The first
// match wins, so a second entry with the same name and kind would go unnoticed.
DISPID Find(const automation::InterfaceInfo& info, const char* name, WORD invkind) {
  for (size_t i = 0; i < info.member_count; ++i) {
    const automation::MemberInfo& m = info.members[i];
    if (std::strcmp(m.name, name) == 0 && m.invkind == invkind) return m.dispid;
  }
  // Zero and negative numbers are real identifiers here (Item is 0, _NewEnum is -4), so absence
  // needs a value that no case expects.
  return kAbsent;
}

// Only the listed members are looked up; further entries in the table do not fail the test. A
// mismatch does not stop the loop, and its message names the interface and member but not whether
// the getter or the setter was meant.
void ExpectDispids(const automation::InterfaceInfo& info, std::initializer_list<DispidCase> cases) {
  for (const DispidCase& c : cases) EXPECT_EQ(Find(info, c.name, c.invkind), c.expected) << info.name << "::" << c.name;
}

// Identifier 0 marks the default member, so a script can index the collection without naming Item,
// and -4 is the standard identifier by which For Each asks for the enumerator. Count carries an
// automatic number whose low part is its place among the members: four methods come before it,
// counted from 0, hence 0x60020004.
TEST(DispatchIds, PositionCollectionDefaultMemberCountAndEnumerator) {
  ExpectDispids(IPositionCollection::dispatch_info(), {
                                                          {"Add", kMethod, 1},
                                                          {"Insert", kMethod, 2},
                                                          {"Remove", kMethod, 3},
                                                          {"RemoveAll", kMethod, 4},
                                                          {"Count", kGet, 0x60020004},
                                                          {"Item", kGet, 0},
                                                          {"_NewEnum", kGet, -4},
                                                      });
}

// A getter and its setter must keep the same identifier, as a late-bound caller looks the name up
// once and tells reading from writing by the invoke kind alone.
TEST(DispatchIds, PositionItemPropertiesOneToFive) {
  ExpectDispids(IPositionItem::dispatch_info(), {
                                                    {"Longitude", kGet, 1},
                                                    {"Longitude", kPut, 1},
                                                    {"Latitude", kGet, 2},
                                                    {"Latitude", kPut, 2},
                                                    {"RealScale", kGet, 3},
                                                    {"RealScale", kPut, 3},
                                                    {"Title", kGet, 4},
                                                    {"Title", kPut, 4},
                                                    {"ImageFile", kGet, 5},
                                                    {"ImageFile", kPut, 5},
                                                });
}

// Identifiers are not positions. Methods run from 1 and the properties listed here start at 0x3e9,
// with gaps in between, so a new member needs a number of its own and must not shift the existing
// ones.
TEST(DispatchIds, ApplicationCommandAndListenerShareIdentifiers) {
  ExpectDispids(IApplicationCommand::dispatch_info(), {
                                                          {"SetPosition", kMethod, 0x1},
                                                          {"SetRealScale", kMethod, 0x2},
                                                          {"ShowFunctionWindow", kMethod, 0x6},
                                                          {"AddFavorite", kMethod, 0x10},
                                                          {"Navigate", kMethod, 0x14},
                                                          {"Quit", kMethod, 0x15},
                                                          {"MoveMap", kMethod, 0x16},
                                                          {"ProcessRunning", kMethod, 0x17},
                                                          {"History", kGet, 0x3e9},
                                                          {"HelperObj", kGet, 0x3f5},
                                                          {"TarkelPrint", kGet, 0x3fb},
                                                          {"SubMapIndication", kGet, 0x3fc},
                                                          {"PrintingMode", kGet, 0x405},
                                                          {"PrintingMode", kPut, 0x405},
                                                      });
  // A notification has the number of the command it reports: SetPosition and ChangedPosition are
  // both 1, MoveMap and OnMoveMap both 0x16. The list has nothing for Quit, 0x15, and the later
  // numbers do not close up over that gap.
  ExpectDispids(IApplicationListener::dispatch_info(), {
                                                           {"ChangedPosition", kMethod, 0x1},
                                                           {"ChangedRealScale", kMethod, 0x2},
                                                           {"OnShowFunctionWindow", kMethod, 0x6},
                                                           {"OnAddFavorite", kMethod, 0x10},
                                                           {"OnNavigate", kMethod, 0x14},
                                                           {"OnMoveMap", kMethod, 0x16},
                                                           {"OnProcessRunning", kMethod, 0x17},
                                                       });
}

TEST(DispatchIds, MembersWithoutIdentifierNumberedAsMidlDoes) {
  // Automatic numbers count up from 0x60020000 in declaration order, so reordering or inserting
  // members in such an interface changes what late-bound callers must use.
  ExpectDispids(IWindowHandle::dispatch_info(), {{"GetWindowHandle", kMethod, 0x60020000}});
  ExpectDispids(ITarkelSkinEvents::dispatch_info(), {
                                                        {"OnImageChanged", kMethod, 0x60020000},
                                                        {"OnLayoutChanged", kMethod, 0x60020001},
                                                    });
}

// Callers reach such an interface only through IDispatch::Invoke, so these numbers are its whole
// binary contract; there are no slots of its own to check.
TEST(DispatchIds, MapWindowEventsAreDispatchOnly) {
  ExpectDispids(ITarkelMapWindowEvents::dispatch_info(), {
                                                             {"OnCompleteScaleMask", kMethod, 1},
                                                             {"OnCompleteLandName", kMethod, 2},
                                                             {"OnBeforeOverflow", kMethod, 3},
                                                         });
}

// The constants are compared as text, so the expected strings need the same form that FormatGuid
// gives: braces, hyphens and capital hex digits.
TEST(Identifiers, GeneratedConstantsMatchTheirRegistryText) {
  struct Case {
    // A reference, so the table looks at the generated constant itself and not at a copy.
    const IID& actual;
    const char* text;
  };
  const Case cases[] = {
      {IID_IMemoryBlockObject, "{1F874B2E-E224-4341-8852-A4AE22301B91}"},
      {CLSID_MemoryBlockObject, "{CA0C8264-29BF-4EC8-815B-9C49B20A59D9}"},
      {IID_INetAccessCtrl, "{755667D2-7716-4733-9521-862A08EB2D80}"},
      {IID_IApplicationCommand, "{78382264-9FFC-49A1-9F67-F9DA9E692031}"},
      {IID_IMapRequest, "{2B3AD266-6297-11D4-9A0D-00105A6B6736}"},
      {IID_IMapRequestCallback, "{3F735FA0-62AA-11D4-9A0D-00105A6B6736}"},
      {IID_IVectorAreaDraw, "{84A787F0-BC29-11D4-9A29-00105A6B6736}"},
      {IID_IPositionCollection, "{33E8F185-34CA-4229-9FD6-A01568D16E34}"},
  };
  for (const Case& c : cases) EXPECT_EQ(com::FormatGuid(c.actual), c.text);
}

}  // namespace
