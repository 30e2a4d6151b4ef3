/*
 * Tests the settings document's binary file format and its Setup command. Each test builds a
 * SettingsDocument, and most either save it and compare the exact bytes against strings assembled
 * with Raw and Str, or write bytes to a scratch file and load them. The fixture's helpers always
 * save to one file, saved.gdb, in a per-fixture temporary directory. Failure tests also count the
 * directory's entries, to show that a failed save leaves no temporary file behind. The Setup tests
 * pass OnSetup a lambda standing in for the dialog, so each test controls both the edits and the
 * OK or Cancel outcome.
 */
#include "app/document/settings_document.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>
#include "tests/support/temp_directory.h"

#include <csignal>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zelvo {
namespace {

namespace fs = std::filesystem;

// Builds a byte string from values 0 to 255. Each int is narrowed to char, so 0xFF becomes the
// byte FF no matter whether char is signed.
std::string Raw(std::initializer_list<int> bytes) {
  std::string text;
  for (int b : bytes) text.push_back(static_cast<char>(b));
  return text;
}

// A string as the file holds it: a one-byte prefix and the characters.
std::string Str(const std::string& text) {
  // Only suited to strings shorter than 255 characters. Longer ones take the 0xFF escape and a
  // two-byte length, as the 300-character test shows.
  return std::string(1, static_cast<char>(text.size())) + text;
}

// The 65-byte image of a reset document: schema 3, then speed and port as two zero little-endian
// words. Five prefixed strings follow, 8 + 16 + 1 + 16 + 16 bytes, and last a zero reserved word.
const std::string kNewDocumentFile = Raw({0x03, 0x00, 0x00, 0x00, 0x00, 0x00}) + Str("0.0.0.0") +
                                     Str("255.255.255.255") + Str("") + Str("255.255.255.255") +
                                     Str("255.255.255.255") + Raw({0x00, 0x00});

class SettingsDocumentTest : public ::testing::Test {
 protected:
  // Fails the test early if the temporary directory could not be created.
  void SetUp() override { ASSERT_FALSE(directory_.empty()); }

  std::string PathOf(const std::string& name) const { return scratch_.PathOf(name); }
  std::string WriteRaw(const std::string& name, const std::string& content) const {
    return scratch_.Write(name, content);
  }
  std::string ReadRaw(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
  }
  // Every call overwrites the same saved.gdb. A save failure is reported without stopping the
  // test, and the file is read back either way.
  std::string Saved(SettingsDocument& document) {
    DocumentFileResult result = SaveDocumentFile(document, PathOf("saved.gdb"));
    EXPECT_TRUE(result.ok) << result.message;
    return ReadRaw(PathOf("saved.gdb"));
  }
  // A document whose fields all differ from the reset values.
  static void Fill(SettingsDocument& document) {
    document.speed_index = 3;
    document.port_index = 5;
    document.box_ip_address = "192.168.1.10";
    document.config_host_ip_address = "10.0.0.2";
    document.config_file_name = "boot.cfg";
    document.subnet_mask = "255.255.255.0";
    document.default_gateway = "192.168.1.1";
    document.reserved_word = 0x1234;
  }
  // The values a reset document holds. The Setup test also shows them as the defaults of a freshly
  // constructed document.
  static void ExpectReset(const SettingsDocument& document) {
    EXPECT_EQ(document.speed_index, 0);
    EXPECT_EQ(document.port_index, 0);
    EXPECT_EQ(document.box_ip_address, "0.0.0.0");
    EXPECT_EQ(document.config_host_ip_address, "255.255.255.255");
    EXPECT_EQ(document.config_file_name, "");
    EXPECT_EQ(document.subnet_mask, "255.255.255.255");
    EXPECT_EQ(document.default_gateway, "255.255.255.255");
    EXPECT_EQ(document.reserved_word, 0u);
  }

  ::zelvo::testing::TempDirectory scratch_{"zelvo_doc"};
  // Declared after scratch_ so that it binds to an already constructed TempDirectory. Moving it
  // above scratch_ would leave it referring to an unconstructed member.
  const fs::path& directory_ = scratch_.path();
};

// OnNewDocument must both reset every field and clear the modified flag. The saved bytes then
// equal kNewDocumentFile exactly.
TEST_F(SettingsDocumentTest, NewDocumentIsResetAndSavesAs65Bytes) {
  SettingsDocument document;
  Fill(document);
  document.SetModifiedFlag();
  EXPECT_TRUE(document.OnNewDocument());
  ExpectReset(document);
  EXPECT_FALSE(document.IsModified());
  std::string file = Saved(document);
  EXPECT_EQ(file.size(), 65u);
  EXPECT_EQ(file, kNewDocumentFile);
}

// Only the field values are reset. The schema number read from the last file stays as it was.
TEST_F(SettingsDocumentTest, DeleteContentsKeepsTheSchemaNumber) {
  SettingsDocument document;
  document.schema_number = 2;
  Fill(document);
  document.DeleteContents();
  ExpectReset(document);
  EXPECT_EQ(document.schema_number, 2);
}

// Save always writes schema 3 with all eight fields, whatever schema_number holds.
TEST_F(SettingsDocumentTest, SavesEveryFieldAsSchema3) {
  SettingsDocument document;
  Fill(document);
  document.schema_number = 1;  // whatever it was loaded from
  EXPECT_EQ(Saved(document), Raw({0x03, 0x00, 0x03, 0x00, 0x05, 0x00}) + Str("192.168.1.10") +
                                 Str("10.0.0.2") + Str("boot.cfg") + Str("255.255.255.0") +
                                 Str("192.168.1.1") + Raw({0x34, 0x12}));
  EXPECT_EQ(document.schema_number, 1);  // saving does not touch it
}

// -1 is saved as FFFF. 0x12345 keeps 0x2345, written low byte first as 45 23. 0xABCD1234 keeps
// 0x1234, written as 34 12.
TEST_F(SettingsDocumentTest, IndicesAndReservedWordAreStoredByTheirLow16Bits) {
  SettingsDocument document;
  document.speed_index = -1;  // no speed chosen in the dialog
  document.port_index = 0x12345;
  document.reserved_word = 0xABCD1234;
  std::string file = Saved(document);
  EXPECT_EQ(file.substr(0, 6), Raw({0x03, 0x00, 0xFF, 0xFF, 0x45, 0x23}));
  EXPECT_EQ(file.substr(file.size() - 2), Raw({0x34, 0x12}));
}

TEST_F(SettingsDocumentTest, LongNameIsWrittenWithAThreeBytePrefix) {
  SettingsDocument document;
  document.config_file_name = std::string(300, 'n');
  std::string file = Saved(document);
  std::string expected_prefix = Raw({0xFF, 0x2C, 0x01});
  size_t at = 6 + 8 + 16;  // after the indices, box IP and host IP
  // 0xFF marks the long form, followed by the length 300 = 0x012C as a little-endian word.
  EXPECT_EQ(file.substr(at, 3), expected_prefix);
  EXPECT_EQ(file.substr(at + 3, 300), std::string(300, 'n'));

  SettingsDocument loaded;
  // Reloading proves that the loader understands the three-byte prefix it was given.
  ASSERT_TRUE(LoadDocumentFile(loaded, PathOf("saved.gdb")).ok);
  EXPECT_EQ(loaded.config_file_name, std::string(300, 'n'));
}

struct SchemaCase {
  std::string name;
  std::string file;
  uint16_t schema;
  bool has_mask_and_gateway;
  uint32_t reserved_word;
};

class SettingsDocumentSchemaTest : public SettingsDocumentTest,
                                   public ::testing::WithParamInterface<SchemaCase> {};

// Fields missing from an older schema must come out with their reset values. The same document
// must then save as a full schema-3 file.
TEST_P(SettingsDocumentSchemaTest, LoadsTheFieldsOfItsSchemaAndSavesAsSchema3) {
  std::string path = WriteRaw("in.gdb", GetParam().file);
  SettingsDocument document;
  Fill(document);  // loading resets first: nothing of this may survive
  document.SetModifiedFlag();
  DocumentFileResult result = LoadDocumentFile(document, path);
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_FALSE(document.IsModified());
  EXPECT_EQ(document.schema_number, GetParam().schema);
  EXPECT_EQ(document.speed_index, 4);
  EXPECT_EQ(document.port_index, 18);
  EXPECT_EQ(document.box_ip_address, "1.2.3.4");
  EXPECT_EQ(document.config_host_ip_address, "5.6.7.8");
  EXPECT_EQ(document.config_file_name, "x.cfg");
  if (GetParam().has_mask_and_gateway) {
    EXPECT_EQ(document.subnet_mask, "255.0.0.0");
    EXPECT_EQ(document.default_gateway, "1.0.0.1");
  } else {
    EXPECT_EQ(document.subnet_mask, "255.255.255.255");
    EXPECT_EQ(document.default_gateway, "255.255.255.255");
  }
  EXPECT_EQ(document.reserved_word, GetParam().reserved_word);

  std::string expected =
      Raw({0x03, 0x00, 0x04, 0x00, 0x12, 0x00}) + Str("1.2.3.4") + Str("5.6.7.8") + Str("x.cfg") +
      (GetParam().has_mask_and_gateway ? Str("255.0.0.0") + Str("1.0.0.1")
                                       : Str("255.255.255.255") + Str("255.255.255.255")) +
      Raw({static_cast<int>(GetParam().reserved_word & 0xFF),
           static_cast<int>(GetParam().reserved_word >> 8)});
  EXPECT_EQ(Saved(document), expected);
}

// Speed 4 and port 18 (0x12), then three prefixed strings: 4 + 8 + 8 + 6 = 26 bytes shared by
// every schema.
const std::string kCommon =
    Raw({0x04, 0x00, 0x12, 0x00}) + Str("1.2.3.4") + Str("5.6.7.8") + Str("x.cfg");
const std::string kMaskAndGateway = Str("255.0.0.0") + Str("1.0.0.1");

// Schemas 0 and 1 read only the common fields, schema 2 adds mask and gateway, and schema 3 and
// above also read the reserved word. Schema 7 is read just like schema 3.
INSTANTIATE_TEST_SUITE_P(
    Schemas, SettingsDocumentSchemaTest,
    ::testing::Values(
        SchemaCase{"Schema0", Raw({0x00, 0x00}) + kCommon, 0, false, 0},
        SchemaCase{"Schema1", Raw({0x01, 0x00}) + kCommon, 1, false, 0},
        // A schema-1 file with bytes after its fields: they are not read.
        SchemaCase{"Schema1WithMore", Raw({0x01, 0x00}) + kCommon + kMaskAndGateway, 1, false, 0},
        SchemaCase{"Schema2", Raw({0x02, 0x00}) + kCommon + kMaskAndGateway, 2, true, 0},
        SchemaCase{"Schema3", Raw({0x03, 0x00}) + kCommon + kMaskAndGateway + Raw({0x34, 0x12}), 3,
                   true, 0x1234},
        SchemaCase{"Schema7", Raw({0x07, 0x00}) + kCommon + kMaskAndGateway + Raw({0x01, 0x00}), 7,
                   true, 1},
        SchemaCase{"ExtraBytesIgnored",
                   Raw({0x03, 0x00}) + kCommon + kMaskAndGateway + Raw({0x34, 0x12}) +
                       "trailing junk\xFF\xFF",
                   3, true, 0x1234}),
    [](const ::testing::TestParamInfo<SchemaCase>& info) { return info.param.name; });

// A zero-length file counts as a valid reset document. A file with only one byte, by contrast,
// fails as truncated.
TEST_F(SettingsDocumentTest, EmptyFileOpensWithTheResetValues) {
  std::string path = WriteRaw("empty.gdb", "");
  SettingsDocument document;
  Fill(document);
  document.SetModifiedFlag();
  DocumentFileResult result = LoadDocumentFile(document, path);
  ASSERT_TRUE(result.ok) << result.message;
  ExpectReset(document);
  EXPECT_FALSE(document.IsModified());
}

// The loader reads the two words as unsigned, so FFFF loads as 65535 rather than the -1 the dialog
// uses for "no speed".
TEST_F(SettingsDocumentTest, SpeedIndexFFFFLoadsAs65535) {
  std::string path =
      WriteRaw("ff.gdb", Raw({0x03, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}) + kNewDocumentFile.substr(6));
  SettingsDocument document;
  ASSERT_TRUE(LoadDocumentFile(document, path).ok);
  EXPECT_EQ(document.speed_index, 65535);
  EXPECT_EQ(document.port_index, 65535);
}

struct TruncatedCase {
  std::string name;
  std::string file;
};

class SettingsDocumentTruncatedTest : public SettingsDocumentTest,
                                      public ::testing::WithParamInterface<TruncatedCase> {};

// A load that runs out of bytes still resets the document first. The Fill values are therefore
// gone, even though the load fails with a fixed message.
TEST_P(SettingsDocumentTruncatedTest, EndingEarlyIsUnexpectedFormatAndLeavesTheDocumentReset) {
  std::string path = WriteRaw("short.gdb", GetParam().file);
  SettingsDocument document;
  Fill(document);
  DocumentFileResult result = LoadDocumentFile(document, path);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, "Unexpected file format.");
  ExpectReset(document);
}

// kCommon.substr(0, 20) stops just before the file name. Lengths 63 and 64 cut off all or half of
// the final word. 0x40 promises 64 characters where only one follows.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsDocumentTruncatedTest,
    ::testing::Values(
        TruncatedCase{"OneByte", Raw({0x03})},
        TruncatedCase{"NoPortIndex", Raw({0x03, 0x00, 0x01, 0x00})},
        TruncatedCase{"Schema1WithoutFileName", Raw({0x01, 0x00}) + kCommon.substr(0, 20)},
        TruncatedCase{"Schema2WithoutGateway", Raw({0x02, 0x00}) + kCommon + Str("255.0.0.0")},
        // Ends right after the default gateway: the reserved word is missing.
        TruncatedCase{"Schema3AfterGateway", kNewDocumentFile.substr(0, 63)},
        TruncatedCase{"Schema3HalfReservedWord", kNewDocumentFile.substr(0, 64)},
        TruncatedCase{"PrefixPromisesMore", Raw({0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 'a'})},
        // A prefix promising 4 GiB in a file of a few bytes must fail at once, not allocate.
        TruncatedCase{"HugePrefix", Raw({0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
                                         0xFF, 0xFF, 0xFF, 'a'})},
        TruncatedCase{"HugeWidePrefix", Raw({0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFE, 0xFF,
                                             0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 0x00})}),
    [](const ::testing::TestParamInfo<TruncatedCase>& info) { return info.param.name; });

// An open failure, unlike a truncated file, happens before any reset. Both the fields and the
// modified flag stay as they were, and the message names the path.
TEST_F(SettingsDocumentTest, MissingFileIsReportedByNameAndChangesNothing) {
  SettingsDocument document;
  Fill(document);
  document.SetModifiedFlag();
  DocumentFileResult result = LoadDocumentFile(document, PathOf("nowhere.gdb"));
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.message.find(PathOf("nowhere.gdb")), std::string::npos) << result.message;
  EXPECT_EQ(document.box_ip_address, "192.168.1.10");
  EXPECT_TRUE(document.IsModified());

  // A directory with the file's name must fail in the same way as a missing file.
  fs::create_directory(PathOf("dir.gdb"));
  result = LoadDocumentFile(document, PathOf("dir.gdb"));
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.message.find(PathOf("dir.gdb")), std::string::npos) << result.message;
  EXPECT_EQ(document.box_ip_address, "192.168.1.10");
}

TEST_F(SettingsDocumentTest, SaveReplacesThePreviousFileWholly) {
  SettingsDocument document;
  document.config_file_name = std::string(1000, 'a');
  Saved(document);
  document.config_file_name = "b";
  document.SetModifiedFlag();
  std::string file = Saved(document);
  // 65 bytes of a reset document plus one for the name "b". The 1003-byte name written before must
  // not leave bytes behind.
  EXPECT_EQ(file.size(), 66u);  // no tail of the longer file remains
  EXPECT_FALSE(document.IsModified());
  // The single entry is saved.gdb, so no temporary file was left in the directory.
  EXPECT_EQ(std::distance(fs::directory_iterator(directory_), fs::directory_iterator()), 1);
}

TEST_F(SettingsDocumentTest, FailedSaveKeepsThePreviousFileAndSaysWhy) {
  // Root ignores permission bits, so the directory would stay writable and the save would succeed.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  SettingsDocument document;
  std::string previous = Saved(document);
  Fill(document);
  document.SetModifiedFlag();
  // Without write permission on the directory, no file can be created or renamed in it. Permission
  // is restored right after the save, so the checks and the cleanup can proceed.
  fs::permissions(directory_, fs::perms::owner_write, fs::perm_options::remove);
  DocumentFileResult result = SaveDocumentFile(document, PathOf("saved.gdb"));
  fs::permissions(directory_, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.message.find(PathOf("saved.gdb")), std::string::npos) << result.message;
  // A failed save must not clear the modified flag.
  EXPECT_TRUE(document.IsModified());  // still unsaved
  EXPECT_EQ(ReadRaw(PathOf("saved.gdb")), previous);
  EXPECT_EQ(std::distance(fs::directory_iterator(directory_), fs::directory_iterator()), 1);
}

// Lets this process write no file beyond `bytes`, as a full disk would (and binding root too).
class ScopedFileSizeLimit {
 public:
  // Lowers only the soft limit and keeps the hard limit from previous_. SIGXFSZ is ignored so that
  // an oversized write fails with an error instead of ending the process.
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Restores the limit and the signal handler in place, so later tests can write normally.
  ~ScopedFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previous_handler_);
  }

 private:
  rlimit previous_{};
  void (*previous_handler_)(int) = nullptr;
};

// The new file would be 65 - 1 + 3 + 4000 = 4067 bytes, well past the 1000-byte limit.
TEST_F(SettingsDocumentTest, SaveThatCannotBeWrittenKeepsThePreviousFile) {
  SettingsDocument document;
  std::string previous = Saved(document);
  document.config_file_name = std::string(4000, 'x');
  document.SetModifiedFlag();
  DocumentFileResult result;
  {
    ScopedFileSizeLimit disk_full(1000);
    result = SaveDocumentFile(document, PathOf("saved.gdb"));
  }
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.message.find(PathOf("saved.gdb")), std::string::npos) << result.message;
  EXPECT_TRUE(document.IsModified());
  EXPECT_EQ(ReadRaw(PathOf("saved.gdb")), previous);
  // The temporary file is gone again.
  EXPECT_EQ(std::distance(fs::directory_iterator(directory_), fs::directory_iterator()), 1);
}

TEST_F(SettingsDocumentTest, SaveOverReadOnlyFileIsRefused) {
  // Root could write the read-only file anyway.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  SettingsDocument document;
  std::string previous = Saved(document);
  // Only the file loses its write bit. The directory stays writable, yet the save must still fail
  // and leave the old bytes in place.
  fs::permissions(PathOf("saved.gdb"), fs::perms::owner_write, fs::perm_options::remove);
  Fill(document);
  DocumentFileResult result = SaveDocumentFile(document, PathOf("saved.gdb"));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(ReadRaw(PathOf("saved.gdb")), previous);
}

// The Setup command with a dialog stand-in that edits the values and ends with OK or Cancel.
class SetupCommandTest : public ::testing::Test {
 protected:
  // Clearing the flag after these assignments makes each Setup test start from an unmodified
  // document.
  void SetUp() override {
    document_.config_file_name = "a.cfg";
    document_.reserved_word = 0x1234;
    document_.SetModifiedFlag(false);
  }
  // seen_ records what the dialog was given before edit runs. The ok argument is the dialog's
  // result, standing for OK when true and Cancel when false.
  void RunSetup(const std::function<void(SetupValues&)>& edit, bool ok) {
    document_.OnSetup([&](SetupValues& values) {
      seen_ = values;
      edit(values);
      return ok;
    });
  }

  SettingsDocument document_;
  SetupValues seen_;
};

// Box and host addresses, gateway and the others not set here show the constructor's reset values.
// The reserved word is not among the seven values.
TEST_F(SetupCommandTest, DialogGetsTheDocumentsSevenValues) {
  document_.speed_index = 2;
  document_.port_index = 7;
  document_.subnet_mask = "255.255.0.0";
  RunSetup([](SetupValues&) {}, false);
  EXPECT_EQ(seen_, (SetupValues{2, 7, "0.0.0.0", "255.255.255.255", "a.cfg", "255.255.0.0",
                                "255.255.255.255"}));
}

// OK alone does not mark the document. Only a value that differs does.
TEST_F(SetupCommandTest, OkWithoutChangeLeavesTheDocumentUnmodified) {
  RunSetup([](SetupValues&) {}, true);
  EXPECT_FALSE(document_.IsModified());
}

struct ChangeCase {
  std::string name;
  std::function<void(SetupValues&)> edit;
};

class SetupCommandChangeTest : public SetupCommandTest,
                               public ::testing::WithParamInterface<ChangeCase> {};

// edited holds the values as the dialog returned them. After OK the document's seven values must
// equal them exactly.
TEST_P(SetupCommandChangeTest, OkAfterAnyChangeMarksModifiedAndCopiesBack) {
  SetupValues edited;
  RunSetup(
      [&](SetupValues& values) {
        GetParam().edit(values);
        edited = values;
      },
      true);
  EXPECT_TRUE(document_.IsModified());
  EXPECT_EQ(CopySetupValues(document_), edited);
  EXPECT_EQ(document_.reserved_word, 0x1234u);  // stays in the document only
}

// The cases check that comparison is exact: an added space, a change only of letter case, an empty
// string and -1 each count as a change.
INSTANTIATE_TEST_SUITE_P(
    Fields, SetupCommandChangeTest,
    ::testing::Values(
        ChangeCase{"Speed", [](SetupValues& v) { v.speed_index = 4; }},
        ChangeCase{"NoSpeedChosen", [](SetupValues& v) { v.speed_index = -1; }},
        ChangeCase{"Port", [](SetupValues& v) { v.port_index = 18; }},
        ChangeCase{"BoxIp", [](SetupValues& v) { v.box_ip_address = "0.0.0.1"; }},
        ChangeCase{"HostIp", [](SetupValues& v) { v.config_host_ip_address += " "; }},
        ChangeCase{"FileNameCaseOnly", [](SetupValues& v) { v.config_file_name = "A.cfg"; }},
        ChangeCase{"SubnetMask", [](SetupValues& v) { v.subnet_mask = "255.255.255.0"; }},
        ChangeCase{"DefaultGateway", [](SetupValues& v) { v.default_gateway.clear(); }}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return info.param.name; });

// The copy made beforehand lets the test show that none of the dialog's edits reached the
// document.
TEST_F(SetupCommandTest, CancelLeavesTheDocumentAsItWas) {
  SettingsDocument before = document_;
  RunSetup(
      [](SetupValues& values) {
        values.speed_index = 4;
        values.box_ip_address = "10.1.1.1";
        values.config_file_name = "other.cfg";
      },
      false);
  EXPECT_FALSE(document_.IsModified());
  EXPECT_EQ(CopySetupValues(document_), CopySetupValues(before));
}

// Serialize is called directly on an in-memory archive, and its last two bytes must still hold
// 0x1234. Setup never passes the reserved word through SetupValues.
TEST_F(SetupCommandTest, ReservedWordSurvivesSetupAndIsWrittenBack) {
  RunSetup([](SetupValues& values) { values.port_index = 1; }, true);
  std::ostringstream out;
  platform::BinaryArchive archive(out);
  document_.Serialize(archive);
  std::string file = out.str();
  EXPECT_EQ(file.substr(file.size() - 2), Raw({0x34, 0x12}));
}

// ApplySetupValues returns true only when some value differed, and sets the modified flag only in
// that case.
TEST_F(SetupCommandTest, ApplyReportsWhetherAnythingDiffered) {
  SetupValues same = CopySetupValues(document_);
  EXPECT_FALSE(ApplySetupValues(document_, same));
  EXPECT_FALSE(document_.IsModified());
  same.port_index = 3;
  EXPECT_TRUE(ApplySetupValues(document_, same));
  EXPECT_TRUE(document_.IsModified());
  EXPECT_EQ(document_.port_index, 3);
}

}  // namespace
}  // namespace zelvo
