"""What a player's loader sees of Glowmender.asi: its imports and its (absent) exports."""
import os
import re
import subprocess
import unittest

from gamerun import BIN

OBJDUMP = os.environ.get("GLOWMENDER_OBJDUMP", "x86_64-w64-mingw32-objdump")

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


def imports_by_dll(image):
    """{DLL name: [imported names]} as objdump -p reports them."""
    dump = subprocess.run([OBJDUMP, "-p", str(image)], check=True, capture_output=True, text=True).stdout
    imports, current = {}, None
    for line in dump.splitlines():
        match = re.match(r"\s*DLL Name: (\S+)", line)
        if match:
            current = match.group(1)
            imports[current] = []
            continue
        match = re.match(r"\s*[0-9a-f]+\s+[0-9]+\s+(\S+)$", line)
        if current and match:
            imports[current].append(match.group(1))
        elif current and not line.strip():
            current = None
    return imports, dump


class PluginImage(unittest.TestCase):
    def setUp(self):
        self.imports, self.dump = imports_by_dll(BIN / "Glowmender.asi")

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
        self.assertNotIn("There is an export table", self.dump)
        self.assertRegex(self.dump, r"Entry 0 0+ 0+ Export Directory")


if __name__ == "__main__":
    unittest.main()


class CheckerImage(unittest.TestCase):
    def test_the_checker_needs_only_system_dlls(self):
        imports, dump = imports_by_dll(BIN / "GlowmenderCheck.exe")
        self.assertLessEqual({name.lower() for name in imports}, SYSTEM_DLLS)
        for runtime in ("libstdc++", "libgcc", "libwinpthread"):
            self.assertNotIn(runtime, dump)

