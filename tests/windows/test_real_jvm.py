"""quenlet.exe end to end under Wine on a real Java VM: the runtime found in
each place the launcher looks, main's arguments from exact command lines,
classes from the exe folder and the build and lib jars, the heap from the real
registry, the temp folder, the failures a real VM produces, and the exit
status. The environment is described in realjvm.py."""

import os
import shutil

import realjvm
from realjvm import BUNDLED, JDK_LAYOUT, JRE_LAYOUT
from test_launcher import KORVANE, ansi
from winebench import reg_string

MIB = 1024 * 1024
JAVASOFT_JRE = "HKEY_LOCAL_MACHINE\\Software\\JavaSoft\\Java Runtime Environment"
# The VM's answer for a class loaded from a jar.
JAR_URL = "jar:file:%s!/com/fernwickdale/korvane/apps/Quenlet.class"


class RealJvmTest(realjvm.RealJvmCase):
    def setUp(self):
        super().setUp()
        # No registered runtime, no heap setting.
        self.set_registry(clear=(KORVANE,))

    def test_runtime_in_each_place_the_launcher_looks(self):
        jar = self.add_jar("lib")
        cases = [
            # name, how the runtime is installed: returns (library path, environment)
            ("beside the exe", lambda: (self.bundle(), None)),
            ("registered", self.registered),
            ("below JAVA_HOME, a JDK", lambda: self.java_home("jdk1.8.0", JDK_LAYOUT)),
            ("below JAVA_HOME, a JRE", lambda: self.java_home("jre1.8.0", JRE_LAYOUT)),
        ]
        for name, install in cases:
            with self.subTest(name):
                shutil.rmtree(os.path.join(self.app, "jre"), ignore_errors=True)
                self.set_registry(clear=(KORVANE,))
                library, env = install()
                run = self.launch("one", "two three", env=env)
                self.assertRan(run, ["one", "two three"])
                self.assertEqual(run.loaded, [library])
                report = run.report
                self.assertEqual(report.text("class.path"), "%s;;%s" % (self.dos_app, jar))
                self.assertEqual(report.text("tmpdir"), self.dos_app + "\\temp")
                self.assertEqual(report.get("tmpdir.exists"), "true")
                self.assertEqual(int(report.get("max.memory")), 64 * MIB)
                self.assertEqual(report.text("origin"), JAR_URL % jar)

    def registered(self):
        home, library = self.install_runtime(realjvm.program_files(), "Java", "jre1.8.0")
        self.set_registry('[%s]\n"CurrentVersion"="1.8"\n\n[%s\\1.8]\n"JavaHome"=%s\n"RuntimeLib"=%s\n'
                          % (JAVASOFT_JRE, JAVASOFT_JRE, reg_string(home), reg_string(library)), clear=(KORVANE,))
        return library, None

    def java_home(self, name, layout):
        home, library = self.install_runtime("Java", name, layout=layout)
        return library, {"JAVA_HOME": home}


if __name__ == "__main__":
    realjvm.run_main()
