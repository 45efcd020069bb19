// The runtimes that Windows installers recorded: every installer's key form,
// the order newest first (then HKLM before HKCU, then the keys' order), and
// every value that is passed over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "java/installed_runtimes.h"
#include "tests/fakes/fake_host.h"

namespace quenlet {
namespace {

// A REG_SZ as installers store it: the text and its terminator.
std::string Sz(const std::string& text) { return text + std::string(1, '\0'); }

// Every test gets a host with 64-bit Windows conventions, and TearDown requires that no registry
// key is left open and that no close was bad.
class InstalledRuntimes : public ::testing::Test {
 protected:
  InstalledRuntimes() : host_(kWin64Conventions) {}
  void TearDown() override {
    EXPECT_EQ(host_.OpenKeys(), 0);
    EXPECT_EQ(host_.BadCloses(), 0);
  }
  // Stores a REG_SZ with its terminator; a key with no "HKCU\" prefix lands below HKLM, as the
  // origins checked below show.
  void Record(const std::string& key, const std::string& value, const std::string& home) {
    host_.SetValue(key, value, Sz(home), kRegSz);
  }
  // Lists the runtimes with no trace and keeps only the homes, in the order the list gives them.
  std::vector<std::string> Homes() {
    std::vector<std::string> homes;
    for (const InstalledRuntime& runtime : ListInstalledRuntimes(host_, nullptr)) homes.push_back(runtime.home);
    return homes;
  }

  FakeHost host_;
};

TEST_F(InstalledRuntimes, EveryInstallersKeyIsRead) {
  const struct {
    const char* key;  // below HKLM
    const char* value;
  } installers[] = {
      {"SOFTWARE\\JavaSoft\\JDK\\21.0.1", "JavaHome"},
      {"SOFTWARE\\JavaSoft\\JRE\\9.0.4", "JavaHome"},
      {"SOFTWARE\\JavaSoft\\Java Development Kit\\1.8.0_392", "JavaHome"},
      {"SOFTWARE\\JavaSoft\\Java Runtime Environment\\1.8.0_391", "JavaHome"},
      {"SOFTWARE\\Eclipse Adoptium\\JDK\\21.0.5.11\\hotspot\\MSI", "Path"},
      {"SOFTWARE\\Eclipse Adoptium\\JRE\\17.0.9.9\\hotspot\\MSI", "Path"},
      {"SOFTWARE\\Eclipse Foundation\\JDK\\16.0.2.7\\hotspot\\MSI", "Path"},
      {"SOFTWARE\\AdoptOpenJDK\\JDK\\11.0.11.9\\hotspot\\MSI", "Path"},
      {"SOFTWARE\\AdoptOpenJDK\\JRE\\11.0.10.9\\openj9\\MSI", "Path"},
      {"SOFTWARE\\Temurin\\JDK\\17.0.1.12\\hotspot\\MSI", "Path"},
      {"SOFTWARE\\Semeru\\JRE\\17.0.8.7\\openj9\\MSI", "Path"},
      {"SOFTWARE\\Microsoft\\JDK\\21.0.2.13\\hotspot\\MSI", "Path"},
      {"SOFTWARE\\Azul Systems\\Zulu\\zulu-17", "InstallationPath"},
      {"SOFTWARE\\Azul Systems\\Zulu 32-bit\\zulu-8", "InstallationPath"},
      {"SOFTWARE\\BellSoft\\Liberica\\Liberica JDK 11", "InstallationPath"},
      {"SOFTWARE\\SapMachine\\JDK\\17", "JavaHome"},
  };
  // Each installer's key form gets a fresh host, so no row can hide or add a runtime for another.
  for (const auto& installer : installers) {
    SCOPED_TRACE(installer.key);
    FakeHost host(kWin64Conventions);
    host.SetValue(installer.key, installer.value, Sz("C:\\Java\\home"), kRegSz);
    // The same key below the user hive must be found as well, and it must come after the machine's
    // record of the same version.
    host.SetValue(std::string("HKCU\\") + installer.key, installer.value, Sz("C:\\Users\\u\\home"), kRegSz);
    std::vector<InstalledRuntime> found = ListInstalledRuntimes(host, nullptr);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].home, "C:\\Java\\home");
    // The origin names the hive, the key and the value, in the same form the trace uses.
    EXPECT_EQ(found[0].origin, std::string("HKLM\\") + installer.key + " value " + installer.value);
    EXPECT_EQ(found[1].home, "C:\\Users\\u\\home") << "per-user installs below HKEY_CURRENT_USER";
    EXPECT_EQ(host.OpenKeys(), 0);
  }
}

// The records go in out of order, so the expected order can only come from the listing's sort: by
// version number, then hive, then key.
TEST_F(InstalledRuntimes, NewestFirstThenMachineBeforeUserThenTheKeysOrder) {
  Record("SOFTWARE\\JavaSoft\\JRE\\1.8.0_392", "JavaHome", "C:\\jre8");
  Record("HKCU\\SOFTWARE\\Eclipse Adoptium\\JDK\\21.0.5.11\\hotspot\\MSI", "Path", "C:\\user21");
  Record("SOFTWARE\\Eclipse Adoptium\\JDK\\21.0.5.11\\hotspot\\MSI", "Path", "C:\\temurin21");
  Record("SOFTWARE\\JavaSoft\\JDK\\17.0.9", "JavaHome", "C:\\oracle17");
  Record("SOFTWARE\\Azul Systems\\Zulu\\zulu-17", "InstallationPath", "C:\\zulu17");  // 17 = 17.0.0
  Record("SOFTWARE\\Microsoft\\JDK\\17.0.10.7\\hotspot\\MSI", "Path", "C:\\ms17");    // 10 after 9
  Record("SOFTWARE\\JavaSoft\\JDK\\21.0.5.11", "JavaHome", "C:\\oracle21");
  Record("SOFTWARE\\SapMachine\\JDK\\11", "JavaHome", "C:\\sap11");
  EXPECT_EQ(Homes(), (std::vector<std::string>{
                         "C:\\oracle21",    // 21.0.5.11, JavaSoft before Eclipse Adoptium
                         "C:\\temurin21",   // 21.0.5.11, HKLM
                         "C:\\user21",      // 21.0.5.11, HKCU
                         "C:\\ms17",        // 17.0.10.7
                         "C:\\oracle17",    // 17.0.9
                         "C:\\zulu17",      // 17
                         "C:\\sap11",
                         "C:\\jre8",        // 1.8.0_392 is 8.0.392
                     }));
}

// The openj9 key is recorded first, yet hotspot comes first, so this order also comes from the
// listing and not from the order of recording.
TEST_F(InstalledRuntimes, BothVmsOfAnMsiInstallAreRead) {
  Record("SOFTWARE\\Semeru\\JDK\\17.0.8.7\\openj9\\MSI", "Path", "C:\\openj9");
  Record("SOFTWARE\\Semeru\\JDK\\17.0.8.7\\hotspot\\MSI", "Path", "C:\\hotspot");
  EXPECT_EQ(Homes(), (std::vector<std::string>{"C:\\hotspot", "C:\\openj9"}));
}

// Each key name is also the version, so the kept homes come out as 22, 21, 20, 19, and every other
// key shows one way a value is passed over.
TEST_F(InstalledRuntimes, UnusableValuesArePassedOver) {
  const std::string key = "SOFTWARE\\JavaSoft\\JDK\\";
  // 259 characters plus the terminator make 260 bytes, the whole path buffer.
  const std::string fits(259, 'h');  // with its terminator, exactly a path buffer
  host_.SetValue(key + "30", "JavaHome", Sz(""), kRegSz);
  host_.SetValue(key + "29", "JavaHome", "C:\\binary", 3);  // REG_BINARY
  // 260 characters plus the terminator make 261 bytes, one more than the buffer holds.
  host_.SetValue(key + "28", "JavaHome", Sz(std::string(260, 'h')), kRegSz);
  host_.SetValue(key + "27", "JavaHome", std::string(260, 'h'), kRegSz);  // fills the buffer, no terminator
  host_.SetValue(key + "26", "Other", Sz("C:\\other"), kRegSz);
  host_.SetValue(key + "25", "JavaHome", Sz("\\"), kRegSz);  // nothing left once the separator goes
  // A REG_DWORD is not a string, so it is passed over like the binary value.
  host_.SetValueDword(key + "24", "JavaHome", 7);
  host_.AddKey(key + "23");
  host_.SetValue(key + "22", "JavaHome", Sz("C:\\jdk22\\"), kRegSz);  // trailing separator dropped
  host_.SetValue(key + "21", "JavaHome", Sz("%ProgramFiles%\\jdk"), kRegExpandSz);  // a string, not expanded
  host_.SetValue(key + "20", "JavaHome", fits, kRegSz);                           // no terminator, fits
  host_.SetValue(key + "19", "JavaHome", Sz(fits), kRegSz);
  // The A call would give "C:\Users\Lukasz\jdk", a folder that is not there.
  host_.SetValueOutsideCodePage(key + "18", "JavaHome", "C:\\Users\\Lukasz\\jdk");
  // Key 20 has no terminator yet still fits with room for one, so it gives the same home as key
  // 19.
  EXPECT_EQ(Homes(), (std::vector<std::string>{"C:\\jdk22", "%ProgramFiles%\\jdk", fits, fits}));
}

TEST_F(InstalledRuntimes, ATraceSaysWhereEachValueWasPassedOver) {
  // Type 3 is REG_BINARY, which the trace reports as not a string.
  host_.SetValue("SOFTWARE\\JavaSoft\\JDK\\17", "JavaHome", "x", 3);
  host_.AddKey("SOFTWARE\\JavaSoft\\JDK\\18");
  host_.SetValue("SOFTWARE\\JavaSoft\\JDK\\19", "JavaHome", Sz(""), kRegSz);
  host_.SetValue("SOFTWARE\\JavaSoft\\JDK\\20", "JavaHome", Sz(std::string(300, 'h')), kRegSz);
  host_.SetValueOutsideCodePage("SOFTWARE\\JavaSoft\\JDK\\21", "JavaHome", "C:\\Lodz");
  // The trace folder must exist as a folder, or the trace has nowhere to append its lines.
  host_.AddFile("C:\\trace", true);
  host_.SetEnv("QUENLET_TRACE", "C:\\trace\\t.txt");
  Trace trace(host_);
  // Every value here is passed over, so the list is empty and only the trace shows why.
  EXPECT_TRUE(ListInstalledRuntimes(host_, &trace).empty());
  std::string text = host_.Appended("C:\\trace\\t.txt");
  // Error 2 is the missing value, and error 234 is a value too big for the buffer: 301 bytes, 300
  // characters plus the terminator.
  for (const char* line : {"system runtime: HKLM\\SOFTWARE\\JavaSoft\\JDK\\17 value JavaHome: not a string, passed over",
                           "system runtime: HKLM\\SOFTWARE\\JavaSoft\\JDK\\18 value JavaHome not read, error 2",
                           "system runtime: HKLM\\SOFTWARE\\JavaSoft\\JDK\\19 value JavaHome: empty, passed over",
                           "system runtime: HKLM\\SOFTWARE\\JavaSoft\\JDK\\20 value JavaHome not read, error 234, "
                           "301 bytes",
                           "system runtime: HKLM\\SOFTWARE\\JavaSoft\\JDK\\21 value JavaHome: outside the code page "
                           "and with no short form, passed over"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
  }
}

TEST_F(InstalledRuntimes, KeysThatCannotBeListedOrNamesTooLongGiveNothing) {
  Record("SOFTWARE\\JavaSoft\\JDK\\17", "JavaHome", "C:\\jdk17");
  Record("HKCU\\SOFTWARE\\JavaSoft\\JDK\\11", "JavaHome", "C:\\jdk11");
  // With key enumeration failing, neither the HKLM record nor the HKCU record comes back.
  host_.FailCall("RegEnumKeyExA", 1);
  EXPECT_TRUE(Homes().empty());
  // Key names too long for the name buffer are skipped, the rest still read.
  FakeHost host(kWin64Conventions);
  // A 300-character key name does not fit the name buffer, so that key is skipped.
  host.SetValue("SOFTWARE\\JavaSoft\\JDK\\" + std::string(300, '9'), "JavaHome", Sz("C:\\long"), kRegSz);
  // "A17" is not a version number, yet its home is still listed, so a key with no version still
  // gives a runtime.
  host.SetValue("SOFTWARE\\JavaSoft\\JDK\\A17", "JavaHome", Sz("C:\\jdk17"), kRegSz);
  std::vector<InstalledRuntime> found = ListInstalledRuntimes(host, nullptr);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].home, "C:\\jdk17");
  // Skipping a name must still leave no key open.
  EXPECT_EQ(host.OpenKeys(), 0);
}

}  // namespace
}  // namespace quenlet
