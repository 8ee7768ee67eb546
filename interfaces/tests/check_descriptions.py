#!/usr/bin/env python3
"""Checks the compiled descriptions (<name>.json) of the shared interfaces
against the slot and dispatch tables the interfaces are defined by: whole tables
where a component's behaviour hangs on every row, and the types every file
refers to.

Usage: check_descriptions.py <folder holding the generated .json files>
"""

import json
import os
import sys
import unittest

JSON_DIR = None

# Names the interface files may take from outside without declaring them.
EXPECTED_EXTERNALS = set()


def load(stem):
    with open(os.path.join(JSON_DIR, stem + ".json"), encoding="utf-8") as f:
        return json.load(f)


def interface(stem, name):
    for item in load(stem)["interfaces"] + load(stem)["dispinterfaces"]:
        if item["name"] == name:
            return item
    raise AssertionError(f"{name} not in {stem}.json")


def rows(stem, name):
    """(cpp_name, slot, dispid) of every method in declaration order."""
    return [(m["cpp_name"], m["slot"], m["dispid"]) for m in interface(stem, name)["methods"]]


def accessor_rows(first_slot, props):
    """Rows of get/put pairs with one dispatch identifier each."""
    out = []
    slot = first_slot
    for name, dispid in props:
        out += [("get_" + name, slot, dispid), ("put_" + name, slot + 1, dispid)]
        slot += 2
    return out


class MapWindowTable(unittest.TestCase):
    def test_every_slot_and_dispid(self):
        props = ["BackColor", "ForeColor", "Longitude", "Latitude", "RealScale", "MapStyle",
                 "MapURL", "ScaleURL", "DivisionURL", "MapBackColor", "NetworkConnect",
                 "MapCacheSize", "CacheFolder", "CacheSize", "ServerPort", "Proxy", "ProxyPort",
                 "UserName", "Password", "RequestTimeOut", "AccessType"]
        expected = accessor_rows(7, [(n, i + 1) for i, n in enumerate(props)])
        methods = ["GetMapPoint", "GetViewPoint", "HasScale", "RequestScaleMask", "ImportPalette",
                   "ExportPalette", "RequestLandName", "GetNoteFont", "SetNoteFont",
                   "GetMarkVisibility", "SetMarkVisibility", "GetObjectVisibility",
                   "SetObjectVisibility", "GetObjectColor", "SetObjectColor", "ContinueCaching",
                   "GetMapRange", "GetViewRange", "get_Print", "GetLandName"]
        expected += [(n, 49 + i, 22 + i) for i, n in enumerate(methods)]
        self.assertEqual(rows("map_window", "ITarkelMapWindow"), expected)


class CommandHubTables(unittest.TestCase):
    COMMANDS = ["SetPosition", "SetRealScale", "SetDisp", "RequestRivurudev",
                "CompletedRivurudev", "ShowFunctionWindow", "ShowPrintDialog", "ShowSpot",
                "AddSpot", "RemoveSpot", "ActionSpot", "AddHistory", "BackHistory",
                "ForwardHistory", "UpdateHistory", "AddFavorite", "RenameFavorite",
                "RemoveFavorite", "UpdateFavorite", "Navigate", "Quit", "MoveMap",
                "ProcessRunning"]
    GETTERS = ["History", "Favorites", "Rivurudev", "ProductInfo", "ProductFolder",
               "SharedFolder", "UserFolder", "SpecialFolder", "UserProfile", "PrnProfile",
               "KeyProfile", "HomeProfile", "HelperObj", "TarkelControler", "TarkelMainMap",
               "TarkelSubMap", "TarkelFunction", "SkinManager", "TarkelPrint"]

    def test_application_command(self):
        expected = [(n, 7 + i, 1 + i) for i, n in enumerate(self.COMMANDS)]
        expected += [("get_" + n, 30 + i, 0x3e9 + i) for i, n in enumerate(self.GETTERS)]
        expected += [("get_SubMapIndication", 49, 0x3fc), ("get_PrintingMode", 50, 0x405),
                     ("put_PrintingMode", 51, 0x405)]
        self.assertEqual(rows("command_hub", "IApplicationCommand"), expected)

    def test_listener_mirrors_commands_without_quit(self):
        names = {"SetPosition": "ChangedPosition", "SetRealScale": "ChangedRealScale",
                 "SetDisp": "ChangedDisp"}
        expected = []
        for i, command in enumerate(self.COMMANDS):
            if command == "Quit":
                continue
            name = names.get(command, "On" + command)
            expected.append((name, 7 + len(expected), 1 + i))
        self.assertEqual(rows("command_hub", "IApplicationListener"), expected)

    def test_listener_parameters_are_the_commands(self):
        command = {m["name"]: m for m in interface("command_hub", "IApplicationCommand")["methods"]}
        for m in interface("command_hub", "IApplicationListener")["methods"]:
            source = command[{"ChangedPosition": "SetPosition", "ChangedRealScale": "SetRealScale",
                              "ChangedDisp": "SetDisp"}.get(m["name"], m["name"][2:])]
            self.assertEqual([(p["name"], p["type"]["idl"]) for p in m["params"]],
                             [(p["name"], p["type"]["idl"]) for p in source["params"]], m["name"])

    def test_window_command_and_listener(self):
        names = ["Create", "Destroy", "Show", "Hide", "Move", "Resize", "Maximize", "Minimize",
                 "Restore"]
        self.assertEqual(rows("command_hub", "IWindowCommand"),
                         [(n, 7 + i, 1 + i) for i, n in enumerate(names)])
        self.assertEqual(rows("command_hub", "IWindowListener"),
                         [("On" + n, 7 + i, 1 + i) for i, n in enumerate(names)])


class ComponentTables(unittest.TestCase):
    def test_login_client(self):
        props = ["bLoginStatus", "bsTmpKey", "CgiPath", "lLifeTime", "ServerName", "sStatus",
                 "webPasswd", "webUser", "bUseHttpS"]
        expected = [("doLogin", 7, 1), ("doLogout", 8, 2), ("doRelogin", 9, 3)]
        expected += accessor_rows(10, [(n, 4 + i) for i, n in enumerate(props)])
        self.assertEqual(rows("login", "IRivurudev"), expected)
        self.assertEqual(rows("login", "IZELRivurudev"),
                         [("get_bLoginStatus", 7, 1), ("get_TempKey", 8, 2)])

    def test_profiles(self):
        user = ["CenterMark", "LGage", "Division", "Palette", "LongitudeOfLastPosition",
                "LatitudeOfLastPosition", "RealScaleOfLastPosition", "MainWindowCondition",
                "ControlerWindowCondition", "FilePath", "Skin"]
        self.assertEqual(rows("profiles", "IZORUserProfile"),
                         accessor_rows(7, [(n, i + 1) for i, n in enumerate(user)]))
        prn = ["PaperSize", "Orientation", "PrintQualityIndex", "MarginLeft", "MerginRight",
               "MarginTop", "MarginBottom", "HeaderLeft", "HeaderCenter", "HeaderRight",
               "FooterLeft", "FooterCenter", "FooterRight", "FilePath"]
        self.assertEqual(rows("profiles", "IZORPrnProfile"),
                         accessor_rows(7, [(n, i + 1) for i, n in enumerate(prn)]))

    def test_overlay_control_spans_slots_7_to_65(self):
        table = rows("glyph", "INetGlyphCtrl")
        self.assertEqual(table[0], ("get_nScale", 7, 1))
        self.assertEqual(table[-1], ("put_LabelBkStyle", 65, 40))
        by_name = {name: (slot, dispid) for name, slot, dispid in table}
        self.assertEqual(by_name["get_FillStyle"], (21, -511))
        self.assertEqual(by_name["AboutBox"], (27, -552))
        self.assertEqual(by_name["Init"], (28, 8))
        self.assertEqual(by_name["DrawItem"], (42, 22))
        self.assertEqual(by_name["GetFillStyle"], (43, 26))
        self.assertEqual(by_name["putref_Font"], (61, -512))

    def test_history_and_favorites(self):
        history = ["GoBack", "GoForward", "GetCurrent", "GetAt", "CanBack", "CanForward",
                   "GetPositions", "AddHistory", "BackHistory", "ForwardHistory"]
        self.assertEqual(rows("places", "IMapHistory"),
                         [(n, 7 + i, 1 + i) for i, n in enumerate(history)])
        self.assertEqual(rows("places", "IMapFavorites"),
                         [("get_FullPath", 7, 1), ("put_FullPath", 8, 1), ("Rename", 9, 2),
                          ("GetPositions", 10, 3)])


class MapProviderTables(unittest.TestCase):
    """Every slot of the provider interface and its callback, with each
    parameter's name, IDL type and direction: providers and consumers in other
    libraries call each other through these slots."""

    UNIT = [("lRequestID", "long", "in"), ("lUnitCodeX", "long", "in"),
            ("lUnitCodeY", "long", "in"), ("lScale", "long", "in"),
            ("lpCallbackInterface", "IMapRequestCallback*", "in")]
    CANCEL = [("lRequestID", "long", "in"), ("lpCallbackInterface", "IMapRequestCallback*", "in")]
    STATUS = [("lRequestID", "long", "in"), ("lStatusID", "long", "in")]
    PICTURE = [("lRequestID", "long", "in"), ("Picture", "IUnknown*", "in"),
               ("lFindStatus", "long", "in")]

    @staticmethod
    def signatures(name):
        return [(m["name"], m["slot"], m["dispid"],
                 [(p["name"], p["type"]["idl"], p["direction"]) for p in m["params"]])
                for m in interface("map_engine", name)["methods"]]

    def test_provider(self):
        table = [
            ("RequestUnit", self.UNIT),
            ("CancelUnit", self.CANCEL),
            ("RequestScaleMask", [("lRequestID", "long", "in"), ("lLongitude", "long", "in"),
                                  ("lLatitude", "long", "in"),
                                  ("lpCallbackInterface", "IMapRequestCallback*", "in")]),
            ("CancelScaleMask", self.CANCEL),
            ("RequestFindUnit", self.UNIT),
            ("CancelFindUnit", self.CANCEL),
            ("GetErrorMessage", [("lStatusID", "long", "in"), ("pMessage", "BSTR*", "out")]),
            ("Refresh", []),
            ("GetRequestId", [("plRequestID", "long*", "out")]),
        ]
        self.assertEqual(self.signatures("IMapRequest"),
                         [(n, 3 + i, None, p) for i, (n, p) in enumerate(table)])
        methods = {m["name"]: m for m in interface("map_engine", "IMapRequest")["methods"]}
        for name in ("GetErrorMessage", "GetRequestId"):
            self.assertTrue(methods[name]["params"][-1]["retval"], name)

    def test_callback(self):
        table = [
            ("OnStartRequestUnit", [("lRequestID", "long", "in")]),
            ("OnStatusRequestUnit", self.PICTURE),
            ("OnCompleteRequestUnit", self.PICTURE),
            ("OnErrorRequestUnit", self.STATUS),
            ("OnErrorCancelUnit", self.STATUS),
            ("OnResultScaleMask", [("lRequestID", "long", "in"),
                                   ("dwScaleMask", "unsigned long", "in")]),
            ("OnErrorRequestScaleMask", self.STATUS),
            ("OnErrorCancelScaleMask", self.STATUS),
            ("OnResultFindUnit", [("lRequestID", "long", "in"), ("lFindStatus", "long", "in")]),
            ("OnErrorRequestFindUnit", self.STATUS),
            ("OnErrorCancelFindUnit", self.STATUS),
        ]
        self.assertEqual(self.signatures("IMapRequestCallback"),
                         [(n, 3 + i, None, p) for i, (n, p) in enumerate(table)])

    def test_both_are_custom_interfaces(self):
        for name in ("IMapRequest", "IMapRequestCallback"):
            item = interface("map_engine", name)
            self.assertEqual((item["base"], item["dispatch"]), ("IUnknown", False), name)


class Records(unittest.TestCase):
    def test_cache_entry_dates_fill_32_bytes(self):
        (record,) = [s for s in load("loader")["structs"] if s["name"] == "CacheEntryInfo"]
        self.assertEqual(record["size"], 32)
        self.assertEqual([(f["name"], f["offset"]) for f in record["fields"]],
                         [("ExpireDate", 0), ("CheckDate", 8), ("AccessDate", 16),
                          ("ModifiedDate", 24)])

    def test_clear_types(self):
        (enum,) = [e for e in load("loader")["enums"] if e["name"] == "tagCLEARTYPE"]
        self.assertEqual([(v["name"], v["value"]) for v in enum["values"]],
                         [("ExpireDate", 0), ("CheckDate", 1), ("AccessDate", 2),
                          ("ModifiedDate", 3)])


class References(unittest.TestCase):
    def test_no_unknown_type_names(self):
        # A misspelt type would otherwise pass as an external interface.
        for name in sorted(os.listdir(JSON_DIR)):
            if name.endswith(".json"):
                with open(os.path.join(JSON_DIR, name), encoding="utf-8") as f:
                    externals = set(json.load(f)["external_interfaces"])
                self.assertLessEqual(externals, EXPECTED_EXTERNALS, name)


if __name__ == "__main__":
    JSON_DIR = sys.argv.pop(1)
    unittest.main()
