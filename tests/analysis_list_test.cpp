// The analysis list's rows, row comparison and column-click sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "view/analysis_list.h"

namespace peruton {
namespace {

// The defaults keep two rows equal in each cell a case does not pass, so only the cell under test
// can decide a comparison. The digest defaults to a single blank, not an empty string, like the
// rows the tests append.
ReportRow Row(std::string name, std::string size = "0", std::string ext = "",
              std::string description = "", std::string digest = " ") {
  ReportRow row;
  row.name = std::move(name);
  row.cells = {std::move(size), std::move(ext), std::move(description), std::move(digest)};
  return row;
}

// Reduces a comparison result to -1, 0 or 1, so the tables hold whatever magnitude comes back: 37
// and 1 both become 1.
int Sign(int value) {
  return (value > 0) - (value < 0);
}

// Makes `list` compare by `column` with `sign`, as the user would: a first click on a fresh list
// leaves the sign at 0, and SortBy sets either direction.
void SetSortState(AnalysisList& list, int column, int sign) {
  // A click negates the column's sign, and 0 negated stays 0, so here it only selects the column.
  // This needs a fresh list: after SetAllSignsPositive the same click would leave -1.
  if (sign == 0) {
    list.SortByColumn(column);
  } else {
    list.SortBy(column, sign > 0 ? SortDirection::kAscending : SortDirection::kDescending);
  }
}

TEST(DigitsOnly, KeepsTheDigitsInOrder) {
  // The full-width colon and digit are multi-byte UTF-8 with every byte at 0x80 or above, so none
  // of their bytes can pass for '0' to '9'.
  struct Case {
    const char* text;
    const char* digits;
  } cases[] = {
      {"1,234,567", "1234567"},
      {"-12", "12"},
      {"", ""},
      {"abc", ""},
      {"1.234.567", "1234567"},
      {"0", "0"},
      {"Size：1,2", "12"},
      {"９9", "9"},  // a full-width digit is no ASCII digit
  };
  for (const Case& c : cases) EXPECT_EQ(DigitsOnly(c.text), c.digits) << c.text;
}

// The judgement is a field of its own beside the four cells, so column 5 cannot be read by
// indexing `cells`.
ReportRow Checked(std::string name, std::string check) {
  ReportRow row = Row(std::move(name));
  row.check = std::move(check);
  return row;
}

// Column 5 holds the name's judgement and sorts by its bytes like the other text columns; rows
// without one stay in their order.
TEST(CompareRows, CheckColumn) {
  // The first character of 偽装 starts with byte E5 and that of 一致 with E4, so 偽装 is the greater.
  // Equal texts give the negated sign, here -1, while two empty ones give 0.
  struct Case {
    const char* name;
    int sign;
    ReportRow a, b;
    int expected;
  } cases[] = {
      {"bytes", 1, Checked("a", "偽装の疑い：PDF ドキュメント"), Checked("b", "一致"), 1},
      {"bytes, descending", -1, Checked("a", "偽装の疑い：PDF ドキュメント"), Checked("b", "一致"),
       -1},
      {"an empty check first", 1, Checked("a", ""), Checked("b", "一致"), -1},
      {"equal checks give the sign both ways", 1, Checked("a", "一致"), Checked("b", "一致"), -1},
      {"two empty checks", 1, Checked("a", ""), Checked("b", ""), 0},
  };
  for (const Case& c : cases) {
    AnalysisList list;
    // The list holds no rows, so this sets only the column and sign that CompareRows reads; the
    // rows compared are passed in.
    SetSortState(list, 5, c.sign);
    EXPECT_EQ(Sign(list.CompareRows(c.a, c.b)), c.expected) << c.name;
  }
  AnalysisList list;
  list.Append("x.pdf", {"1", ".pdf", "", " "}, "一致");
  list.Append("y.jpg", {"1", ".jpg", "", " "}, "偽装の疑い：PDF ドキュメント");
  list.Append("z", {"1", "", "", " "});
  list.SetAllSignsPositive();
  list.SortByColumn(5);  // the sign turns to -1: descending
  ASSERT_EQ(list.Rows().size(), 3u);
  EXPECT_EQ(list.Rows()[0].name, "y.jpg");
}

TEST(CompareRows, TableOfCases) {
  // Several pairs are chosen so that a wrong kind of comparison flips the answer. As text "1,000"
  // comes before "999", but as numbers 1000 is greater. 'z' is 0x7A and must come before 0xE3,
  // which a signed char would read as -29. A single blank is a prefix of the two blanks before
  // "MD5", so it is the smaller.
  struct Case {
    const char* name;
    int column;
    int sign;
    ReportRow a, b;
    int expected;  // sign of the result
  } cases[] = {
      {"sizes compare as numbers", 1, 1, Row("x", "1,000"), Row("y", "999"), 1},
      {"sizes compare as numbers, descending", 1, -1, Row("x", "1,000"), Row("y", "999"), -1},
      {"smaller size first", 1, 1, Row("x", "999"), Row("y", "1,000"), -1},
      {"names ignore ASCII case", 0, 1, Row("a.txt"), Row("B.TXT"), -1},
      {"names ignore ASCII case, reversed", 0, 1, Row("B.TXT"), Row("a.txt"), 1},
      {"names equal but for case", 0, 1, Row("ABC"), Row("abc"), 0},
      {"a name that begins the other", 0, 1, Row("ab"), Row("abc"), -1},
      {"names, descending", 0, -1, Row("a.txt"), Row("B.TXT"), 1},
      {"high bytes are unsigned", 0, 1, Row("z"), Row("\xe3\x81\x82"), -1},
      {"extension case counts", 2, 1, Row("x", "0", ".ZIP"), Row("y", "0", ".zip"), -1},
      {"description bytes", 3, 1, Row("x", "0", "", "B"), Row("y", "0", "", "A"), 1},
      {"single blank before a digest", 4, 1, Row("x", "0", "", "", " "),
       Row("y", "0", "", "", "  MD5 = d41d8cd98f00b204e9800998ecf8427e"), -1},
      {"sign 0 gives 0 by name", 0, 0, Row("a"), Row("b"), 0},
      {"sign 0 gives 0 by size", 1, 0, Row("a", "1"), Row("b", "2"), 0},
      {"column 5 has no cells", 5, 1, Row("a"), Row("b"), 0},
  };
  for (const Case& c : cases) {
    // Each case needs its own list, because the sign-0 cases rely on signs no earlier click has
    // touched.
    AnalysisList list;
    SetSortState(list, c.column, c.sign);
    EXPECT_EQ(Sign(list.CompareRows(c.a, c.b)), c.expected) << c.name;
  }
}

TEST(CompareRows, EqualKeysGiveTheSameSignInBothOrders) {
  // Column 0 is left out because equal names give 0 there, as the "ABC" and "abc" case shows.
  for (int column : {1, 2, 3, 4}) {
    AnalysisList list;
    // Only the names differ, so the result also shows that the name does not break ties in another
    // column.
    ReportRow a = Row("a", "5", ".x", "d", " ");
    ReportRow b = Row("b", "5", ".x", "d", " ");
    list.SortBy(column, SortDirection::kAscending);
    EXPECT_EQ(list.CompareRows(a, b), -1) << column;
    EXPECT_EQ(list.CompareRows(b, a), -1) << column;
    list.SortBy(column, SortDirection::kDescending);
    EXPECT_EQ(list.CompareRows(a, b), 1) << column;
    EXPECT_EQ(list.CompareRows(b, a), 1) << column;
  }
}

TEST(CompareRows, NothingIsComparedWhileABatchRuns) {
  AnalysisList list;
  // A sign of 0 would also give 0, so the signs are made positive first to leave the running batch
  // as the cause.
  list.SetAllSignsPositive();
  list.SetBatchRunning(true);
  EXPECT_EQ(list.CompareRows(Row("a"), Row("b")), 0);
}

// The three rows have a different order by insertion (b, C, a), by name (a, b, C) and by size (C,
// a, b), so a result tells which key was used. The capital C would come first if case counted.
class ColumnClickTest : public ::testing::Test {
 protected:
  AnalysisList list;
  int sorted = 0;

  void SetUp() override {
    list.sorted.Connect([this] { ++sorted; });
    list.Append("b.txt", {"1,000", ".txt", "", " "});
    list.Append("C.txt", {"20", ".txt", "", " "});
    list.Append("a.txt", {"999", ".txt", "", " "});
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const ReportRow& row : list.Rows()) names.push_back(row.name);
    return names;
  }
  using Names_ = std::vector<std::string>;
};

TEST_F(ColumnClickTest, EachClickReversesThatColumnOnly) {
  // With all signs at 1, the first click on column 0 turns its sign to -1 and the second turns it
  // back to 1. The click on column 1 in between changes only that column's sign, which is still -1
  // at the end.
  list.SetAllSignsPositive();
  list.SortByColumn(0);
  EXPECT_EQ(Names(), (Names_{"C.txt", "b.txt", "a.txt"}));
  EXPECT_EQ(list.SortSign(0), -1);
  list.SortByColumn(1);
  EXPECT_EQ(Names(), (Names_{"b.txt", "a.txt", "C.txt"}));
  list.SortByColumn(0);
  EXPECT_EQ(Names(), (Names_{"a.txt", "b.txt", "C.txt"}));
  EXPECT_EQ(list.SortColumn(), 0);
  EXPECT_EQ(list.SortSign(0), 1);
  EXPECT_EQ(list.SortSign(1), -1);
  EXPECT_EQ(sorted, 3);
}

TEST_F(ColumnClickTest, SignsOfZeroKeepTheOrder) {
  // The fixture leaves the signs at 0, so every comparison gives 0 and no row moves, yet the
  // column is still recorded as the sort column.
  list.SortByColumn(0);
  EXPECT_EQ(Names(), (Names_{"b.txt", "C.txt", "a.txt"}));
  EXPECT_EQ(list.SortSign(0), 0);
  EXPECT_EQ(list.SortColumn(), 0);
}

TEST_F(ColumnClickTest, IgnoredWhileABatchRunsAndOutsideTheSigns) {
  list.SetAllSignsPositive();
  list.SetBatchRunning(true);
  list.SortByColumn(0);
  // The batch has to end before the out-of-range clicks, or it would be the reason they are
  // ignored and the range check would go untested.
  list.SetBatchRunning(false);
  list.SortByColumn(-1);
  list.SortByColumn(kListColumns);
  EXPECT_EQ(Names(), (Names_{"b.txt", "C.txt", "a.txt"}));
  EXPECT_EQ(list.SortSign(0), 1);
  EXPECT_EQ(sorted, 0);
}

TEST_F(ColumnClickTest, SortByGivesEitherDirectionAsAClickWould) {
  list.SortBy(1, SortDirection::kDescending);
  EXPECT_EQ(Names(), (Names_{"b.txt", "a.txt", "C.txt"}));
  EXPECT_EQ(list.SortColumn(), 1);
  EXPECT_EQ(list.SortSign(1), -1);
  list.SortBy(0, SortDirection::kAscending);
  EXPECT_EQ(Names(), (Names_{"a.txt", "b.txt", "C.txt"}));
  EXPECT_EQ(list.SortSign(0), 1);
  // SortBy stores its direction as the column's sign, so a click after an ascending sort turns 1
  // into -1 and sorts descending.
  list.SortByColumn(0);
  EXPECT_EQ(Names(), (Names_{"C.txt", "b.txt", "a.txt"}));
  // From here SortBy is ignored as a click is: the order stays, and the count stays at 3, from two
  // SortBy calls and one click.
  list.SetBatchRunning(true);
  list.SortBy(0, SortDirection::kAscending);
  EXPECT_EQ(Names(), (Names_{"C.txt", "b.txt", "a.txt"}));
  EXPECT_EQ(sorted, 3);
}

TEST_F(ColumnClickTest, ColumnFiveKeepsTheOrder) {
  list.SetAllSignsPositive();
  // The fixture's rows have no check, and two empty checks compare as 0 under either sign, so
  // neither click moves a row.
  list.SortByColumn(5);
  list.SortByColumn(5);
  EXPECT_EQ(Names(), (Names_{"b.txt", "C.txt", "a.txt"}));
  EXPECT_EQ(list.SortColumn(), 5);
}

TEST(AnalysisList, ClearAndCellsNotify) {
  AnalysisList list;
  // All signals write to one log, so the final comparison checks their order and that none fires
  // twice.
  std::vector<std::string> seen;
  list.row_added.Connect([&](std::size_t i) { seen.push_back("add " + std::to_string(i)); });
  list.cell_changed.Connect([&](std::size_t i, std::size_t c) {
    seen.push_back("cell " + std::to_string(i) + "," + std::to_string(c));
  });
  list.cleared.Connect([&] { seen.push_back("clear"); });
  list.Append("a", {"1", "", "", " "});
  list.Append("b", {"1", "", "", " "});
  list.SetCell(1, kDigestCell, "x");
  EXPECT_EQ(list.Rows()[1].cells[kDigestCell], "x");
  EXPECT_NE(list.Rows()[0].id, list.Rows()[1].id);
  list.Clear();
  EXPECT_TRUE(list.Rows().empty());
  EXPECT_EQ(seen, (std::vector<std::string>{"add 0", "add 1", "cell 1,3", "clear"}));
}

TEST(StableMergeSort, MatchesStableSortOnRandomKeys) {
  // A fixed seed gives the same keys on every run, so a failure can be repeated.
  std::mt19937 random(7);
  // The lengths cover empty and single-item input, powers of two, and odd lengths such as 1025,
  // where the parts to merge are uneven.
  for (std::size_t n : {0u, 1u, 2u, 3u, 7u, 64u, 1000u, 1025u}) {
    std::vector<std::pair<int, std::size_t>> items;
    // Ten possible keys make many ties, and the second member keeps the original position, so tied
    // items that change places show up as a difference.
    for (std::size_t i = 0; i < n; ++i) items.emplace_back(int(random() % 10), i);
    auto expected = items;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    StableMergeSort(items, [](const auto& a, const auto& b) { return a.first - b.first; });
    EXPECT_EQ(items, expected) << n;
  }
}

// A comparison that lies (same sign both ways, or random) must still leave every item once.
TEST(StableMergeSort, StaysAPermutationWithInconsistentComparisons) {
  std::mt19937 random(11);
  // std::sort has undefined behaviour with such comparisons, but CompareRows gives one like the
  // first two for equal keys, so the merge sort must bear them.
  const std::function<int(int, int)> comparisons[] = {
      [](int, int) { return 1; },
      [](int, int) { return -1; },
      [&random](int, int) { return int(random() % 3) - 1; },
  };
  for (const auto& compare : comparisons) {
    std::vector<int> items(1001);
    for (int i = 0; i < 1001; ++i) items[std::size_t(i)] = i;
    StableMergeSort(items, compare);
    // Once sorted, the items must be exactly 0 to 1000, so a lost or doubled item shows as a gap
    // or a repeat.
    std::vector<int> sorted = items;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 1001; ++i) ASSERT_EQ(sorted[std::size_t(i)], i);
  }
}

TEST(StableMergeSort, AlwaysPositiveReversesAndAlwaysNegativeKeeps) {
  std::vector<int> items = {1, 2, 3, 4, 5};
  // A positive result puts the later item first in each merge, which reverses the whole list. Rows
  // with equal keys therefore come out reversed under a comparison that gives 1 for them.
  StableMergeSort(items, [](int, int) { return 1; });
  EXPECT_EQ(items, (std::vector<int>{5, 4, 3, 2, 1}));
  StableMergeSort(items, [](int, int) { return -1; });
  EXPECT_EQ(items, (std::vector<int>{5, 4, 3, 2, 1}));
}

}  // namespace
}  // namespace peruton
