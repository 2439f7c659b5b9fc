// Program Manager's command language and its file of groups, without a conversation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "peers/progman/groups.h"

namespace {

namespace fs = std::filesystem;

// Runs command blocks through the group store directly, each test in a temporary folder of its
// own. A table row lists blocks for one store; the store is saved after each block, then the last
// result and the listing are compared, and a second store must give the same listing from the file
// alone. A separate test goes the other way, from a file written by hand to the loaded fields and
// back to text.
struct TBlockCase {
  const char* name;
  std::vector<const char*> blocks;  // run in order on an empty store
  // The outcome of the last block only; earlier blocks show their effect through the listing.
  bool lastResult;
  const char* listing;              // after all of them
};

void PrintTo(const TBlockCase& testCase, std::ostream* out) { *out << testCase.name; }

class GroupStoreTest : public ::testing::TestWithParam<TBlockCase> {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/kvprogman-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

const TBlockCase BLOCK_CASES[] = {
    {"CreateThenItems",
     {"[CreateGroup(Tools,TOOLS.GRP)][AddItem(C:\\ED.EXE /q,Editor)][AddItem(C:\\BIN\\CALC.EXE)]"},
     true,
     "Tools (TOOLS.GRP)\n  Editor: C:\\ED.EXE /q\n  CALC: C:\\BIN\\CALC.EXE\n"},
    {"QuotedArgumentsKeepCommasAndBrackets",
     {"[CreateGroup(\"A, [B]\")] [AddItem(\"C:\\X.EXE a,b\",\"X (1)\")]"},
     true,
     "A, [B] (AB.GRP)\n  X (1): C:\\X.EXE a,b\n"},
    {"DeleteGroupOfNoneFails", {"[DeleteGroup(Nope)]"}, false, ""},
    {"BlockStopsAtFirstFailureKeepingWhatRan",
     {"[CreateGroup(G)][AddItem(A.EXE,One)][DeleteItem(Missing)][AddItem(B.EXE,Two)]"},
     false,
     "G (G.GRP)\n  One: A.EXE\n"},
    {"ItemNeedsAnActiveGroup", {"[AddItem(A.EXE,One)]"}, false, ""},
    {"ShowGroupActivatesAndChecksItsNumber",
     {"[CreateGroup(G)][CreateGroup(H)]", "[ShowGroup(G,9)]", "[ShowGroup(G,1)][AddItem(A.EXE,One)]"},
     true,
     "G (G.GRP)\n  One: A.EXE\nH (H.GRP)\n"},
    {"ReplaceItemPutsTheNextItemInItsPlace",
     {"[CreateGroup(G)][AddItem(A.EXE,One)][AddItem(B.EXE,Two)]", "[ReplaceItem(one)][AddItem(C.EXE,New)]"},
     true,
     "G (G.GRP)\n  New: C.EXE\n  Two: B.EXE\n"},
    {"ReplaceOfMissingItemFails", {"[CreateGroup(G)]", "[ReplaceItem(One)]"}, false, "G (G.GRP)\n"},
    {"DeleteGroupEndsTheActiveGroup", {"[CreateGroup(G)][DeleteGroup(g)]", "[AddItem(A.EXE)]"}, false, ""},
    {"CreateGroupOfExistingOnlyActivates",
     {"[CreateGroup(G,ONE.GRP)][AddItem(A.EXE)]", "[CreateGroup(G,TWO.GRP)]"},
     true,
     "G (ONE.GRP)\n  A: A.EXE\n"},
    {"UnknownCommandFails", {"[Reload()]"}, false, ""},
    {"TextOutsideBracketsFails", {"CreateGroup(G)"}, false, ""},
    {"UnclosedQuoteFails", {"[CreateGroup(\"G)]"}, false, ""},
};

TEST_P(GroupStoreTest, RunsBlocksAndKeepsTheGroupsInItsFile) {
  const TBlockCase& testCase = GetParam();
  fs::path file = folder_ / "progman.groups";
  progman::TGroupStore store(file);
  // The folder is new and has no such file, which loads as no groups.
  ASSERT_TRUE(store.Load());
  bool result = false;
  for (const char* block : testCase.blocks) {
    result = store.Execute(block);
    // Saved after a failing block too, since the commands before the failure stay done.
    ASSERT_TRUE(store.Save());
  }
  EXPECT_EQ(result, testCase.lastResult);
  EXPECT_EQ(store.Listing(), testCase.listing);

  // This store shares nothing with the first but the file, so an equal listing shows that saving
  // lost nothing the listing prints.
  progman::TGroupStore reread(file);
  ASSERT_TRUE(reread.Load());
  EXPECT_EQ(reread.Listing(), testCase.listing);
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Blocks, GroupStoreTest, ::testing::ValuesIn(BLOCK_CASES),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(GroupFileTest, IsTextAPersonCanReadAndEdit) {
  char pattern[] = "/tmp/kvprogman-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  fs::path file = fs::path(pattern) / "progman.groups";
  {
    // The inner scope closes the stream, so the text is on disk before Load reads it.
    std::ofstream out(file);
    out << "; edited by hand\n[Games]\nFile=GAMES.GRP\nShow=3\nItem=Cards|C:\\CARDS.EXE||0|10|20|C:\\\n";
  }
  progman::TGroupStore store(file);
  ASSERT_TRUE(store.Load());
  ASSERT_EQ(store.Groups().size(), 1u);
  EXPECT_EQ(store.Groups()[0].show, 3);
  ASSERT_EQ(store.Groups()[0].items.size(), 1u);
  // The empty icon path keeps its place; dropping it would move "0" from the icon index into the
  // path.
  EXPECT_EQ(store.Groups()[0].items[0].more, (std::vector<std::string>{"", "0", "10", "20", "C:\\"}));
  ASSERT_TRUE(store.Save());
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Saving writes the whole file anew: the hand-written comment gives way to the store's own
  // heading, while the item keeps its five extra fields and gains no empty ones.
  EXPECT_EQ(text,
            "; Program Manager groups of this workstation\n[Games]\nFile=GAMES.GRP\nShow=3\n"
            "Item=Cards|C:\\CARDS.EXE||0|10|20|C:\\\n");
  fs::remove_all(pattern);
}

}  // namespace
