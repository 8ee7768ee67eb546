// Vtable slots of the shared interfaces, as the interfaces define them
// (IUnknown takes slots 0-2, IDispatch 3-6).
#include <gtest/gtest.h>

#include <interfaces/command_hub.h>
#include <interfaces/loader.h>
#include <interfaces/map_engine.h>
#include <interfaces/map_window.h>
#include <interfaces/positions.h>
#include <interfaces/web_map.h>

#include "vtable_slot.h"

namespace {

// An actual value of -1 means that VtableSlot found no virtual function. Expected slots start at
// 3, so such a member fails its case.
struct SlotCase {
  const char* member;
  std::ptrdiff_t actual;
  std::ptrdiff_t expected;
};

// A macro, because the member's name is needed both as text for the message and as a pointer to
// member. On x86-64, slot 3 lies 24 bytes into the table and the pointer holds 25, so VtableSlot
// gives (25 - 1) / 8 = 3. An overloaded member cannot be used here, as its address would be
// ambiguous.
#define SLOT(I, member, expected) \
  SlotCase { #I "::" #member, VtableSlot(&I::member), expected }

// Checking goes on after a mismatch, so one inserted member shows up as a run of failures, each
// off by one, starting at the first listed member behind it.
void ExpectSlots(std::initializer_list<SlotCase> cases) {
  for (const SlotCase& c : cases) EXPECT_EQ(c.actual, c.expected) << c.member;
}

// A first own member at slot 3 means the interface follows IUnknown directly, with no IDispatch
// methods between.
TEST(SlotOrder, MemoryBlockHasTwoSlotsAfterIUnknown) {
  ExpectSlots({
      SLOT(IMemoryBlockObject, GetBuffer, 3),
      SLOT(IMemoryBlockObject, SetBuffer, 4),
  });
}

// Seven properties, each with its getter before its setter, fill slots 3 to 16, so RequestFile
// lands on 17. Not every accessor is listed, but adding or removing one moves RequestFile and
// those after it.
TEST(SlotOrder, FileRequestInterfaceAccessorsBeforeRequests) {
  ExpectSlots({
      SLOT(INetAccessCtrl, get_ServerPort, 3),
      SLOT(INetAccessCtrl, put_ServerPort, 4),
      SLOT(INetAccessCtrl, get_Proxy, 5),
      SLOT(INetAccessCtrl, put_ProxyPort, 8),
      SLOT(INetAccessCtrl, get_Password, 11),
      SLOT(INetAccessCtrl, put_AccessType, 16),
      SLOT(INetAccessCtrl, RequestFile, 17),
      SLOT(INetAccessCtrl, RequestCancel, 18),
      SLOT(INetAccessCtrl, RequestHeader, 19),
      SLOT(INetAccessCtrl, CancelRequestHeader, 20),
      SLOT(INetAccessCtrl, GetRequestId, 21),
  });
  // The callback is listed without gaps, so swapping any two of its methods from slot 3 to 10
  // fails too.
  ExpectSlots({
      SLOT(INetAccessCtrlCallback, OnRequestSent, 3),
      SLOT(INetAccessCtrlCallback, OnRequestStatus, 4),
      SLOT(INetAccessCtrlCallback, OnRequestComplete, 5),
      SLOT(INetAccessCtrlCallback, OnErrorRequest, 6),
      SLOT(INetAccessCtrlCallback, OnErrorCancel, 7),
      SLOT(INetAccessCtrlCallback, OnResultRequestHeader, 8),
      SLOT(INetAccessCtrlCallback, OnErrorRequestHeader, 9),
      SLOT(INetAccessCtrlCallback, OnErrorCancelRequestHeader, 10),
  });
  ExpectSlots({
      SLOT(ILoaderProxy, GetINetSite, 3),
      SLOT(ILoaderProxy, GetCacheSite, 4),
      SLOT(ILoaderProxy, get_NetworkConnect, 5),
      SLOT(ILoaderProxy, put_NetworkConnect, 6),
      SLOT(ILoaderProxy, get_WholeUpdateDate, 7),
      SLOT(ILoaderProxy, put_WholeUpdateDate, 8),
  });
}

// Reduce is a method but stands behind the properties. Moving it up to the other methods would
// push each property from get_CacheFolder on by one slot and break callers built against the old
// order.
TEST(SlotOrder, DiskCacheMethodsThenPropertiesThenReduce) {
  ExpectSlots({
      SLOT(ICacheAccessCtrl, Write, 3),
      SLOT(ICacheAccessCtrl, Read, 4),
      SLOT(ICacheAccessCtrl, Delete, 5),
      SLOT(ICacheAccessCtrl, GetInfo, 6),
      SLOT(ICacheAccessCtrl, PutInfo, 7),
      SLOT(ICacheAccessCtrl, Clear, 8),
      SLOT(ICacheAccessCtrl, ClearAll, 9),
      SLOT(ICacheAccessCtrl, ContinueCaching, 10),
      SLOT(ICacheAccessCtrl, Optimize, 11),
      SLOT(ICacheAccessCtrl, get_CacheFolder, 12),
      SLOT(ICacheAccessCtrl, put_CacheFolder, 13),
      SLOT(ICacheAccessCtrl, get_DataSize, 18),
      SLOT(ICacheAccessCtrl, Reduce, 19),
      SLOT(ICacheAccessCtrlEvents, OnBeforeOverflow, 3),
      SLOT(ICacheAccessCtrlEvents, OnError, 4),
      SLOT(ICacheAccessCtrlEvents, OnLastChance, 5),
      SLOT(ICacheAccessCtrlEvents, OnProgress, 6),
  });
}

// The lists sample each table, mostly at the ends and where one group of members gives way to the
// next. A member added or dropped before a listed one is caught; a swap between two unlisted ones,
// such as inside slots 18 to 21 of IMapPlotCtrl, is not.
TEST(SlotOrder, MapEngineInterfaces) {
  ExpectSlots({
      SLOT(IMapRequest, RequestUnit, 3),
      SLOT(IMapRequest, CancelUnit, 4),
      SLOT(IMapRequest, RequestScaleMask, 5),
      SLOT(IMapRequest, CancelScaleMask, 6),
      SLOT(IMapRequest, RequestFindUnit, 7),
      SLOT(IMapRequest, CancelFindUnit, 8),
      SLOT(IMapRequest, GetErrorMessage, 9),
      SLOT(IMapRequest, Refresh, 10),
      SLOT(IMapRequest, GetRequestId, 11),
      SLOT(IMapRequestCallback, OnStartRequestUnit, 3),
      SLOT(IMapRequestCallback, OnCompleteRequestUnit, 5),
      SLOT(IMapRequestCallback, OnErrorRequestUnit, 6),
      SLOT(IMapRequestCallback, OnResultScaleMask, 8),
      SLOT(IMapRequestCallback, OnErrorRequestScaleMask, 9),
      SLOT(IMapRequestCallback, OnResultFindUnit, 11),
      SLOT(IMapRequestCallback, OnErrorCancelFindUnit, 13),
      SLOT(IMapPlotCtrl, get_BackColor, 3),
      SLOT(IMapPlotCtrl, put_MapCacheSize, 16),
      SLOT(IMapPlotCtrl, MapDraw, 17),
      SLOT(IMapPlotCtrl, Reload, 22),
      SLOT(IMapPlotCtrlEvents, OnStartPaint, 3),
      SLOT(IMapPlotCtrlEvents, OnEndPaint, 4),
      SLOT(IMapPlotCtrlEvents, OnPainting, 5),
      SLOT(IMapPlotCtrlEvents, OnEndScreen, 7),
      SLOT(IVectorAccessCtrl, get_MapStyle, 3),
      SLOT(IVectorAccessCtrl, put_BackColor, 12),
      SLOT(IVectorAccessCtrl, RequestLandName, 16),
      SLOT(IVectorAccessCtrl, SetObjectColor, 24),
      SLOT(IVectorAccessCtrl, put_VirtualZoom, 26),
      SLOT(IVectorAreaDraw, PrefetchArea, 3),
      SLOT(IVectorAreaDraw, DrawArea, 4),
      SLOT(IVectorAreaDrawCallback, OnProgress, 3),
  });
}

// These are dual interfaces, so their own members start at 7. Slots and identifiers are
// independent: Item has identifier 0 but slot 12. The double underscore in get__NewEnum is the
// get_ prefix before the name _NewEnum.
TEST(SlotOrder, PositionsFollowDispatchSlots) {
  ExpectSlots({
      SLOT(IPositionItem, get_Longitude, 7),
      SLOT(IPositionItem, put_Longitude, 8),
      SLOT(IPositionItem, get_Latitude, 9),
      SLOT(IPositionItem, get_Title, 13),
      SLOT(IPositionItem, put_ImageFile, 16),
      SLOT(IPositionCollection, Add, 7),
      SLOT(IPositionCollection, Insert, 8),
      SLOT(IPositionCollection, Remove, 9),
      SLOT(IPositionCollection, RemoveAll, 10),
      SLOT(IPositionCollection, get_Count, 11),
      SLOT(IPositionCollection, get_Item, 12),
      SLOT(IPositionCollection, get__NewEnum, 13),
  });
}

// For the command methods listed here the slot is the identifier plus 6: Quit is 0x15, or 21, and
// sits at 27. The listener has no slot for Quit, so OnMoveMap is at 27 although its identifier,
// 0x16, would suggest 28. Slots of the two interfaces therefore must not be derived from each
// other.
TEST(SlotOrder, CommandHubMethodsThenGetters) {
  ExpectSlots({
      SLOT(IApplicationCommand, SetPosition, 7),
      SLOT(IApplicationCommand, SetRealScale, 8),
      SLOT(IApplicationCommand, Quit, 27),
      SLOT(IApplicationCommand, ProcessRunning, 29),
      SLOT(IApplicationCommand, get_History, 30),
      SLOT(IApplicationCommand, get_TarkelPrint, 48),
      SLOT(IApplicationCommand, get_SubMapIndication, 49),
      SLOT(IApplicationCommand, get_PrintingMode, 50),
      SLOT(IApplicationCommand, put_PrintingMode, 51),
      SLOT(IApplicationListener, ChangedPosition, 7),
      SLOT(IApplicationListener, OnNavigate, 26),
      SLOT(IApplicationListener, OnMoveMap, 27),
      SLOT(IApplicationListener, OnProcessRunning, 28),
      SLOT(IWindowCommand, Create, 7),
      SLOT(IWindowCommand, Restore, 15),
      SLOT(IWindowListener, OnCreate, 7),
      SLOT(IWindowListener, OnRestore, 15),
      SLOT(IZELFrame, PreTranslateMessage, 7),
      SLOT(IWindowHandle, GetWindowHandle, 7),
  });
}

// A shared method name does not mean a shared slot: GetMapPoint is at 49 in one interface and at
// 75 in the other. Reserved94 carries its own slot number in its name, so any shift before it
// makes the two disagree.
TEST(SlotOrder, MapWindowAndWebMapTablesGiveTheirSlots) {
  ExpectSlots({
      SLOT(ITarkelMapWindow, get_BackColor, 7),
      SLOT(ITarkelMapWindow, put_BackColor, 8),
      SLOT(ITarkelMapWindow, get_NetworkConnect, 27),
      SLOT(ITarkelMapWindow, put_AccessType, 48),
      SLOT(ITarkelMapWindow, GetMapPoint, 49),
      SLOT(ITarkelMapWindow, RequestLandName, 55),
      SLOT(ITarkelMapWindow, ContinueCaching, 64),
      SLOT(ITarkelMapWindow, GetViewRange, 66),
      SLOT(ITarkelMapWindow, get_Print, 67),
      SLOT(ITarkelMapWindow, GetLandName, 68),
      SLOT(IWebMapControl, get_RealScale, 19),
      SLOT(IWebMapControl, Repaint, 74),
      SLOT(IWebMapControl, GetMapPoint, 75),
      SLOT(IWebMapControl, GetViewPoint, 76),
      SLOT(IWebMapControl, Reserved94, 94),
  });
}

}  // namespace
