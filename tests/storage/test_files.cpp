/*
 * Tests the text side of storage first and the disk side after it. The format tests work on
 * strings alone: whole numbers, one per line, and floating-point factors, three to a file, go
 * through a formatter and a parser that marks or counts bad lines and does not give up on the
 * rest. The disk tests then save such text into a fresh temporary folder, read it back, and list
 * the folder to show that no temporary file is left. Saves that fail run against full, read-only
 * or absent targets, partly in a child process or without privileges, and must leave the old
 * contents standing.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "storage/file_formats.h"
#include "storage/safe_files.h"
#include "support/comma_locale.h"
#include "support/forked_check.h"
#include "support/unprivileged.h"

namespace fs = std::filesystem;

namespace {
constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Entry i belongs on line i + 1 of the file. The mix of zero, both signs and both int32 limits
// means that a swapped line, a lost sign or a narrowed value changes the result.
const std::array<int32_t, 15> kSlots = {1250000, -1000, 0,  7,  -7,     kMin32, kMax32, 10,
                                        -10,     100,   42, -1, 999999, 3,      -250};
}  // namespace

// ---------------------------------------------------------------- data file

TEST(DataFile, WritesOneBareIntegerPerLine) {
  // The last value gets a line feed too. The smallest int32 has no positive counterpart in its
  // type, so a formatter that negates first and prints the digits after would fail on -2147483648.
  EXPECT_EQ(FormatDataFile(kSlots),
            "1250000\n-1000\n0\n7\n-7\n-2147483648\n2147483647\n10\n-10\n100\n42\n-1\n999999\n"
            "3\n-250\n");
}

TEST(DataFile, RoundTripsNegativesAndExtremes) {
  const DataParse back = ParseDataFile(FormatDataFile(kSlots));
  EXPECT_EQ(back.values, kSlots);
  // The zero in the third slot looks the same whether its line was read or rejected, so only this
  // count proves that it was really read.
  EXPECT_EQ(back.badLines, 0);
}

TEST(DataFile, MissingLinesGiveZeroWithoutComplaint) {
  // clang-format off
  const struct { const char* name; const char* text; std::array<int32_t, 15> values; } cases[] = {
    {"empty file",          "",                          {}},
    {"ten lines",           "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n",
                            {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0, 0, 0, 0}},
    {"no final line feed",  "5\n-6",                     {5, -6}},
    {"DOS line ends",       "5\r\n-6\r\n",               {5, -6}},
    {"sixteen lines",       "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n",
                            {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DataParse parsed = ParseDataFile(c.text);
    // The short initialisers leave the remaining elements zero, so {5, -6} also demands thirteen
    // zeros. In the sixteen-line case the last line has no slot and is dropped without being
    // counted as bad.
    EXPECT_EQ(parsed.values, c.values);
    EXPECT_EQ(parsed.badLines, 0);
  }
}

TEST(DataFile, ABadLineGivesZeroAndReadingGoesOn) {
  // A bad line keeps its place: 33 stays in the third slot and does not move up. An empty line
  // between others counts as bad, but the line feed after 55 does not start another one, or the
  // count would be 3.
  const DataParse parsed = ParseDataFile("11\nabc\n33\n\n55\n");
  const std::array<int32_t, 15> expected = {11, 0, 33, 0, 55};
  EXPECT_EQ(parsed.values, expected);
  EXPECT_EQ(parsed.badLines, 2);  // "abc" and the empty line
}

TEST(DataFile, ReadsOneLine) {
  // clang-format off
  const struct { const char* line; bool good; int32_t value; } cases[] = {
    {"42",           true,  42},
    {"  42",         true,  42},      // leading blanks skipped
    {"\t-42",        true,  -42},
    {"42  ",         true,  42},      // trailing blanks of a hand edit
    {"+42",          true,  42},
    {"-0",           true,  0},
    {"0042",         true,  42},
    {"2147483647",   true,  kMax32},
    {"-2147483648",  true,  kMin32},
    {"2147483648",   false, 0},       // out of range
    {"-2147483649",  false, 0},
    {"",             false, 0},
    {"   ",          false, 0},
    {"12.5",         false, 0},
    {"4 2",          true,  4},       // what follows a blank is a remark
    {"-125000 ; slot 3", true, -125000},
    {"42abc",        false, 0},
    {"--1",          false, 0},
    {"+-1",          false, 0},
    {"-",            false, 0},
    {"0x10",         false, 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.line + "\"");
    // The 7 on the second line shows that a rejected line is consumed up to its own line feed and
    // no further. A number must be followed by a blank or the line's end: "4 2" gives 4, while
    // "42abc" and "12.5" are refused whole, not cut to 42 and 12.
    const DataParse parsed = ParseDataFile(std::string(c.line) + "\n7\n");
    EXPECT_EQ(parsed.values[0], c.value);
    EXPECT_EQ(parsed.values[1], 7);
    // "-0" and "abc" both leave 0 in the slot, so the count is what tells a good zero from a bad
    // line.
    EXPECT_EQ(parsed.badLines, c.good ? 0 : 1);
  }
}

// --------------------------------------------------------- calibration file

TEST(CalFile, WritesTwentyTwoCharacterScientific) {
  // clang-format off
  const struct { double in; const char* out; } cases[] = {
    { 1.0,                  " 1.00000000000000E+000"},
    { 0.5,                  " 5.00000000000000E-001"},
    { 0.0,                  " 0.00000000000000E+000"},
    {-0.0,                  " 0.00000000000000E+000"},
    {-2.25,                 "-2.25000000000000E+000"},
    { 12.5,                 " 1.25000000000000E+001"},
    { 0.1,                  " 1.00000000000000E-001"},
    { 1e100,                " 1.00000000000000E+100"},
    { 1.5e-300,             " 1.50000000000000E-300"},
    {-DBL_MAX,              "-1.79769313486232E+308"},
    { 4.9406564584124654e-324, " 4.94065645841247E-324"},  // smallest double
    { 123456789012345678.0, " 1.23456789012346E+017"},    // 15 significant digits
    { 9.999999999999998,    " 1.00000000000000E+001"},    // rounding carries into the exponent
    { 0.123456789012345,    " 1.23456789012345E-001"},
    { kNaN,                 " 0.00000000000000E+000"},
    {-kInf,                 " 0.00000000000000E+000"},
  };
  // clang-format on
  for (const auto& c : cases) {
    // The width is fixed: a blank or minus, one digit, the point, 14 decimals, E, the exponent's
    // sign and three exponent digits, 1+1+1+14+1+1+3 = 22. Negative zero loses its sign, and NaN
    // and infinity are written as zero, so the file holds only finite numbers.
    const std::string text = FormatCalValue(c.in);
    EXPECT_EQ(text, c.out) << c.in;
    EXPECT_EQ(text.size(), 22u) << c.in;
  }
}

TEST(CalFile, WritesThreeLines) {
  EXPECT_EQ(FormatCalFile(1.0, 0.5, -12.5),
            " 1.00000000000000E+000\n"
            " 5.00000000000000E-001\n"
            "-1.25000000000000E+001\n");
}

TEST(CalFile, RoundTripsFifteenDigitFactors) {
  // Each factor has at most 15 significant digits, which is what the format stores, so exact
  // equality may be asked for. A value such as 1.0/3 needs more digits and would come back
  // slightly different.
  const double factors[][3] = {{1.0, 1.0, 1.0},
                               {0.5, 12.5, -3.25},
                               {0.123456789012345, 98765.4321, 1e-5},
                               {2.5e-300, 1.5e300, 0.0}};
  for (const auto& f : factors) {
    const auto back = ParseCalFile(FormatCalFile(f[0], f[1], f[2]));
    for (int i = 0; i < 3; ++i) {
      // Stops the test before an empty optional is dereferenced on the next line.
      ASSERT_TRUE(back[i].has_value()) << i;
      EXPECT_EQ(*back[i], f[i]) << i;
    }
  }
}

TEST(CalFile, ReadsHandWrittenNumbers) {
  // clang-format off
  const struct { const char* name; const char* text; double y, d, s; } cases[] = {
    {"plain numbers",            "12.5\n0.25\n3\n",               12.5, 0.25, 3},
    {"blanks, signs, exponents", "  +12.5\n-.5\n1.5e2\n",         12.5, -0.5, 150},
    {"DOS line ends, trailing",  "12.5 \r\n0.25\t\r\n3\r\n",      12.5, 0.25, 3},
    {"no final line feed",       "1\n2\n3",                       1, 2, 3},
    {"extra lines ignored",      "1\n2\n3\nnonsense\n",           1, 2, 3},
    {"capital E, no fraction",   "1E1\n2.E-1\n.3e+1\n",           10, 0.2, 3},
    {"remarks after a blank",    "12.5 Y\n0.25\tD axis\n3 S\n",     12.5, 0.25, 3},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto f = ParseCalFile(c.text);
    ASSERT_TRUE(f[0] && f[1] && f[2]);
    // Exact comparison is fair here, because the text and the literal name the same decimal number
    // and both must round to the nearest double.
    EXPECT_EQ(*f[0], c.y);
    EXPECT_EQ(*f[1], c.d);
    EXPECT_EQ(*f[2], c.s);
  }
}

TEST(CalFile, MissingOrBadLinesAreNullopt) {
  using F = std::array<std::optional<double>, 3>;
  // clang-format off
  const struct { const char* name; const char* text; F expected; } cases[] = {
    {"empty file",         "",                 {}},
    {"one line",           "12.5\n",           {12.5, std::nullopt, std::nullopt}},
    {"two lines",          "12.5\n2\n",        {12.5, 2.0, std::nullopt}},
    {"bad middle line",    "1\nabc\n2\n",      {1.0, std::nullopt, 2.0}},
    {"empty middle line",  "1\n\n2\n",         {1.0, std::nullopt, 2.0}},
    {"comma decimal",      "1,5\n1\n1\n",      {std::nullopt, 1.0, 1.0}},
    {"text glued on",      "1x\n1\n1\n",       {std::nullopt, 1.0, 1.0}},
    {"too large",          "1e999\n1\n1\n",    {std::nullopt, 1.0, 1.0}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A bad line empties only its own place, so in "1\nabc\n2\n" the 2 is still the third factor.
    // An empty optional, unlike a 0, lets the caller tell "not given" from a real zero and keep
    // the factor it has.
    EXPECT_EQ(ParseCalFile(c.text), c.expected);
  }
}

TEST(CalFile, CommaLocaleChangesNothing) {
  // printf and strtod take their decimal character from the process locale. A formatter or parser
  // relying on them would write 5,000 here, or stop reading 12.5 at the point.
  const CommaLocale locale;
  if (!locale.active()) GTEST_SKIP() << CommaLocale::kSkipMessage;
  SCOPED_TRACE(locale.name());
  EXPECT_EQ(FormatCalValue(0.5), " 5.00000000000000E-001");
  const auto f = ParseCalFile("12.5\n 5.00000000000000E-001\n1e3\n");
  // Comparing the optional itself with a number needs no check first: an empty one is simply
  // unequal.
  EXPECT_EQ(f[0], 12.5);
  EXPECT_EQ(f[1], 0.5);
  EXPECT_EQ(f[2], 1000.0);
}

// ------------------------------------------------------ writing and reading

class FileWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "tarnex-files-XXXXXX").string();
    // mkdtemp overwrites the X's in place, hence the writable string. On failure the assertion
    // returns before m_dir is set, and TearDown then has nothing to delete.
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    m_dir = templ;
  }
  void TearDown() override {
    if (m_dir.empty()) return;
    // A test may have left the folder at 0555, and without write permission on it its entries
    // could not be removed.
    chmod(m_dir.c_str(), 0700);
    std::error_code ec;
    // The error code overload keeps a failed clean-up from throwing out of TearDown.
    fs::remove_all(m_dir, ec);
  }
  std::string path(const char* name) const { return (m_dir / name).string(); }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    // Lists every entry under any name, so a forgotten temporary shows up without the tests
    // knowing how temporaries are called. The iterator's order is unspecified, which is why the
    // names are sorted.
    for (const auto& e : fs::directory_iterator(m_dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string Read(const std::string& p) {
    std::string text;
    // A fatal ASSERT is only allowed in functions returning void, so a failed read is recorded
    // here and the test goes on with whatever text there is.
    EXPECT_TRUE(ReadWholeFile(p, text)) << p;
    return text;
  }
  using Names = std::vector<std::string>;
  fs::path m_dir;
};

TEST_F(FileWriteTest, SaveAndRestartGivesBackTheSlots) {
  const std::string file = path("Data.txt");
  // An empty string means success; otherwise the result is the error message, which the failed
  // assertion then prints.
  ASSERT_EQ(WriteFileAtomically(file, FormatDataFile(kSlots)), "");
  // "Restart": nothing survives but the file.
  const DataParse back = ParseDataFile(Read(file));
  EXPECT_EQ(back.values, kSlots);
  EXPECT_EQ(back.badLines, 0);

  ASSERT_EQ(WriteFileAtomically(path("YDS-calibratie.txt"), FormatCalFile(1.0, 1.0, 1.0)), "");
  EXPECT_EQ(Read(path("YDS-calibratie.txt")),
            " 1.00000000000000E+000\n 1.00000000000000E+000\n 1.00000000000000E+000\n");
  EXPECT_EQ(entries(), Names({"Data.txt", "YDS-calibratie.txt"}));  // no temporaries left
}

TEST_F(FileWriteTest, ReplacesTheWholeFile) {
  const std::string file = path("Data.txt");
  ASSERT_EQ(WriteFileAtomically(file, std::string(100000, 'x')), "");
  // Overwriting in place without truncating would leave 99994 of the old x's behind these six
  // bytes.
  ASSERT_EQ(WriteFileAtomically(file, "short\n"), "");
  EXPECT_EQ(Read(file), "short\n");
  // Empty contents are a valid save and give an empty file, which must also read back as a
  // success.
  ASSERT_EQ(WriteFileAtomically(file, ""), "");
  EXPECT_EQ(Read(file), "");
  EXPECT_EQ(entries(), Names({"Data.txt"}));
}

TEST_F(FileWriteTest, KeepsBytesAsTheyAre) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  // Doubling puts every byte value in the middle of the data as well, so a NUL that ends a string
  // early or a translated line end changes the 512 bytes.
  bytes += bytes;
  const std::string file = path("bytes.bin");
  ASSERT_EQ(WriteFileAtomically(file, bytes), "");
  EXPECT_EQ(Read(file), bytes);
}

TEST_F(FileWriteTest, NewFileFollowsTheUmask) {
  // The umask can only be read by setting it, so it is zeroed for a moment and put back at once.
  // With a mask of 022 the new file must get 0644; the 0600 that mkstemp gives a temporary would
  // fail the test.
  const mode_t mask = umask(0);
  umask(mask);
  const std::string file = path("Data.txt");
  ASSERT_EQ(WriteFileAtomically(file, "1\n"), "");
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

// A replaced file is still the same file to its users: same mode, same
// owner (here when run as root, who saves for another user), and a link to
// it still leads to the new contents.
TEST_F(FileWriteTest, KeepsModeOwnerAndLinks) {
  const std::string file = path("Data.txt");
  ASSERT_EQ(WriteFileAtomically(file, "old\n"), "");
  // With the common umask of 022 a new file would get 0644, so 0640 shows that the mode was
  // carried over from the old file.
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
  }
  const std::string link = path("Link.txt");
  ASSERT_EQ(symlink("Data.txt", link.c_str()), 0);

  // Renaming onto the link's own name would replace the link by a regular file and leave Data.txt
  // old. The writer has to find the target first and replace that.
  ASSERT_EQ(WriteFileAtomically(link, "new\n"), "");
  EXPECT_EQ(Read(file), "new\n");
  struct stat st {};
  // lstat looks at the link itself; the stat below follows paths to the file and reports its mode
  // and owner.
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
  }
  EXPECT_EQ(entries(), Names({"Data.txt", "Link.txt"}));
}

TEST_F(FileWriteTest, FailureLeavesTheOldFileAlone) {
  const std::string file = path("Data.txt");
  ASSERT_EQ(WriteFileAtomically(file, "old\n"), "");

  // The target is a folder: the rename fails after the temporary was
  // written, so this also checks that the temporary is removed.
  const std::string folder = path("Folder");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  EXPECT_NE(WriteFileAtomically(folder, "new\n"), "");
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));

  // The folder of the target does not exist.
  EXPECT_NE(WriteFileAtomically(path("missing/Data.txt"), "new\n"), "");

  EXPECT_EQ(Read(file), "old\n");
  // Would also list a "missing" folder if the failed save had created one.
  EXPECT_EQ(entries(), Names({"Data.txt", "Folder"}));
}

// The disk fills up after the first bytes of the new contents: the old
// file stays whole and no temporary is left. The limit lives and dies with
// a child process.
TEST_F(FileWriteTest, WriteFailingHalfWayLeavesTheOldFileWhole) {
  const std::string file = path("Data.txt");
  const std::string old = FormatDataFile(kSlots);
  ASSERT_EQ(WriteFileAtomically(file, old), "");
  const ForkedResult r = RunForked([&] {
    // Going over the limit raises SIGXFSZ, which kills the process by default. Ignored, it lets
    // write() fail with EFBIG, whose message is looked for below.
    std::signal(SIGXFSZ, SIG_IGN);
    // The first write can store 64 of the 4096 bytes and reports a short count; the error comes
    // with the next one. A writer that took the short count for success would put a cut-off file
    // in place.
    const struct rlimit small { 64, 64 };
    // Both returns must have the same type for the lambda's result to be deduced, hence the
    // explicit std::string.
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) return std::string("setrlimit failed");
    return WriteFileAtomically(file, std::string(4096, '7'));
  });
  ASSERT_TRUE(r.finished) << r.failure;
  EXPECT_NE(r.report.find("File too large"), std::string::npos) << r.report;
  EXPECT_EQ(Read(file), old);
  EXPECT_EQ(entries(), Names({"Data.txt"}));
}

TEST_F(FileWriteTest, ReadOnlyFolderLeavesTheOldFileAlone) {
  const std::string file = path("Data.txt");
  ASSERT_EQ(WriteFileAtomically(file, "old\n"), "");
  // No entry can be added to or renamed in a 0555 folder. Root is not held back by these bits, so
  // the save has to run unprivileged.
  ASSERT_EQ(chmod(m_dir.c_str(), 0555), 0);
  const int refused =
      RunUnprivileged([&] { return WriteFileAtomically(file, "new\n").empty() ? 1 : 0; });
  // 1 would mean that the save went through.
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(Read(file), "old\n");
  EXPECT_EQ(entries(), Names({"Data.txt"}));
}

TEST_F(FileWriteTest, WriteProtectedFileIsNotReplaced) {
  // Writing in place would have failed on such a file; replacing it by a
  // rename must not succeed where that failed.
  const std::string file = path("Data.txt");
  ASSERT_EQ(WriteFileAtomically(file, "old\n"), "");
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  // rename() asks for write permission on the folder, not on the file it replaces. With the folder
  // open to everyone, only the writer's own look at the file's mode can refuse.
  ASSERT_EQ(chmod(m_dir.c_str(), 0777), 0);
  const int refused =
      RunUnprivileged([&] { return WriteFileAtomically(file, "new\n").empty() ? 1 : 0; });
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(Read(file), "old\n");
  EXPECT_EQ(entries(), Names({"Data.txt"}));
}

// What the start-up reader makes of whatever lies under a name: only a
// regular file is read, only up to the lines asked for, and nothing blocks.
TEST_F(FileWriteTest, ReadFileHeadTakesRegularFilesAndOnlyTheLinesInUse) {
  const std::string fifteen = FormatDataFile(kSlots);
  // The slots end in a line feed, so the 200000 nines form a sixteenth line, which is beyond the
  // lines asked for.
  ASSERT_EQ(WriteFileAtomically(path("Data.txt"), fifteen + std::string(200000, '9')), "");
  ASSERT_EQ(WriteFileAtomically(path("OneLongLine.txt"), std::string(200000, '1')), "");
  ASSERT_EQ(WriteFileAtomically(path("Short.txt"), "1\n2"), "");
  ASSERT_EQ(symlink("Data.txt", path("Link.txt").c_str()), 0);
  ASSERT_EQ(symlink("Gone.txt", path("Dangling.txt").c_str()), 0);
  ASSERT_EQ(mkfifo(path("Fifo.txt").c_str(), 0666), 0);  // no writer: opening would wait
  ASSERT_EQ(mkdir(path("Folder.txt").c_str(), 0755), 0);
  struct Case {
    const char* name;
    HeadRead::Outcome outcome;
    std::string text;  // Read: the start that holds the lines
    std::string problem;
  };
  const Case cases[] = {
      {"Missing.txt", HeadRead::Missing, "", ""},
      {"Short.txt", HeadRead::Read, "1\n2", ""},
      {"Link.txt", HeadRead::Read, fifteen,
       std::to_string(fifteen.size() + 200000) + " bytes long; only its first 15 lines are read"},
      {"Dangling.txt", HeadRead::Unusable, "", "a symbolic link to nothing"},
      {"Fifo.txt", HeadRead::Unusable, "", "not a regular file"},
      {"Folder.txt", HeadRead::Unusable, "", "not a regular file"},
      {"/dev/zero", HeadRead::Unusable, "", "not a regular file"},
      {"OneLongLine.txt", HeadRead::Unusable, "", "no 15 lines within its first 65536 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Absolute names are taken as they are, so that a device outside the test folder can be a case
    // too.
    const std::string file = c.name[0] == '/' ? std::string(c.name) : path(c.name);
    const HeadRead got = ReadFileHead(file, 15, 65536);
    EXPECT_EQ(got.outcome, c.outcome);
    // A successful read can still carry a remark: Link.txt gives its lines and also reports its
    // full size. Short.txt ends before 15 lines and draws none, because the whole file was seen.
    EXPECT_EQ(got.problem, c.problem);
    if (c.outcome == HeadRead::Read) {
      // Read in blocks: what follows the lines may come along, but no more
      // than one block of it.
      EXPECT_EQ(got.text.substr(0, c.text.size()), c.text);
      EXPECT_LE(got.text.size(), c.text.size() + 4096);
    }
  }
}

TEST_F(FileWriteTest, ReadWholeFileRefusesWhatIsNotAFile) {
  std::string out = "untouched";
  EXPECT_FALSE(ReadWholeFile(path("missing.txt"), out));
  // A folder can be opened for reading on Linux, and only reading from it fails, so a successful
  // open is not enough to go by.
  EXPECT_FALSE(ReadWholeFile(m_dir.string(), out));
  // A failed read leaves the caller's string as it was.
  EXPECT_EQ(out, "untouched");
}
