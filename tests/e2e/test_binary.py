"""What a player's loader sees of Glowmender.asi: its imports and its (absent) exports."""
import unittest

import pefile

from gamerun import BIN

HOOK_IMPORTS = {
    "?scriptRegister@@YAXPEAUHINSTANCE__@@P6AXXZ@Z",
    "?scriptUnregister@@YAXPEAUHINSTANCE__@@@Z",
    "?scriptWait@@YAXK@Z",
    "?keyboardHandlerRegister@@YAXP6AXKGEHHHH@Z@Z",
    "?keyboardHandlerUnregister@@YAXP6AXKGEHHHH@Z@Z",
    "?nativeInit@@YAX_K@Z",
    "?nativePush64@@YAX_K@Z",
    "?nativeCall@@YAPEA_KXZ",
}
# Windows system DLLs every supported Windows has; nothing from the MinGW runtime.
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "advapi32.dll", "version.dll"}


DIRECTORIES = [pefile.DIRECTORY_ENTRY[name] for name in (
    "IMAGE_DIRECTORY_ENTRY_IMPORT", "IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT", "IMAGE_DIRECTORY_ENTRY_EXPORT")]


def read_image(path):
    image = pefile.PE(str(path), fast_load=True)
    image.parse_data_directories(directories=DIRECTORIES)
    return image


def imports_by_dll(path):
    """{DLL name: [imported names]} of the image at `path`, delay-loaded DLLs included, and the
    names of all those DLLs as one text."""
    image = read_image(path)
    imports = {}
    for entry in getattr(image, "DIRECTORY_ENTRY_IMPORT", []) + getattr(image, "DIRECTORY_ENTRY_DELAY_IMPORT", []):
        imports.setdefault(entry.dll.decode(), []).extend(
            item.name.decode() if item.name else f"#{item.ordinal}" for item in entry.imports)
    return imports, " ".join(imports)


class PluginImage(unittest.TestCase):
    def setUp(self):
        self.imports, self.dump = imports_by_dll(BIN / "Glowmender.asi")
        self.image = read_image(BIN / "Glowmender.asi")

    def test_imports_only_system_dlls_and_the_hook(self):
        dlls = {name.lower() for name in self.imports}
        self.assertIn("scripthookv.dll", dlls)
        self.assertLessEqual(dlls - {"scripthookv.dll"}, SYSTEM_DLLS)
        for runtime in ("libstdc++", "libgcc", "libwinpthread"):
            self.assertNotIn(runtime, self.dump)

    def test_binds_the_hook_by_its_decorated_names(self):
        hook = next(names for dll, names in self.imports.items() if dll.lower() == "scripthookv.dll")
        self.assertEqual(set(hook), HOOK_IMPORTS)

    def test_has_no_exports(self):
        self.assertFalse(hasattr(self.image, "DIRECTORY_ENTRY_EXPORT"))
        exports = self.image.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_EXPORT"]]
        self.assertEqual((exports.VirtualAddress, exports.Size), (0, 0))
        self.assertNotIn(b".edata", [section.Name.rstrip(b"\0") for section in self.image.sections])


class CheckerImage(unittest.TestCase):
    def test_the_checker_needs_only_system_dlls(self):
        imports, dump = imports_by_dll(BIN / "GlowmenderCheck.exe")
        # shell32 splits the wide command line.
        self.assertLessEqual({name.lower() for name in imports}, SYSTEM_DLLS | {"shell32.dll"})
        for runtime in ("libstdc++", "libgcc", "libwinpthread"):
            self.assertNotIn(runtime, dump)


if __name__ == "__main__":
    unittest.main()
