// Program Manager's groups and items and its DDE command language, as the stand-in keeps them.
//
// The groups live in one text file per workstation ("<workstation>/progman.groups"), a section
// per group with its file and its items, rewritten after every command block; a person can read
// and edit it. Commands run in order and a block stops at its first failing command; what ran
// before it stays done, as Program Manager left it. AddItem, DeleteItem and ReplaceItem work on
// the active group: the one last created or shown.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace progman {

struct TItemEntry {
  std::string name;
  std::string command;
  std::vector<std::string> more;  // icon path, icon index, x, y, working directory, hot key, minimised
};

struct TGroupEntry {
  std::string name;
  std::string file;
  int show = 1;
  std::vector<TItemEntry> items;
};

struct TCommandEntry {
  std::string name;
  std::vector<std::string> arguments;
};

// Splits "[CreateGroup(name,path)][AddItem(cmd,name)]" into its commands; quoted arguments keep
// their commas and brackets. nullopt for a block that is not in the language.
std::optional<std::vector<TCommandEntry>> ParseCommands(std::string_view block);

class TGroupStore {
 public:
  explicit TGroupStore(std::filesystem::path file);

  // Reads the file; a missing file is no groups. False when it cannot be read.
  bool Load();
  bool Save() const;

  // Runs every command of the block; false when the block does not parse or a command fails.
  bool Execute(std::string_view block);
  bool Run(const TCommandEntry& command);

  const std::vector<TGroupEntry>& Groups() const { return groups_; }
  const std::filesystem::path& File() const { return file_; }
  // The listing a person reads: each group with its file, then its items indented.
  std::string Listing() const;

 private:
  TGroupEntry* FindGroup(std::string_view name);
  TGroupEntry* Active();
  bool CreateGroup(const std::vector<std::string>& arguments);
  bool DeleteGroup(const std::vector<std::string>& arguments);
  bool ShowGroup(const std::vector<std::string>& arguments);
  bool AddItem(const std::vector<std::string>& arguments);
  bool DeleteItem(const std::vector<std::string>& arguments);
  bool ReplaceItem(const std::vector<std::string>& arguments);

  std::filesystem::path file_;
  std::vector<TGroupEntry> groups_;
  std::string active_;
  std::optional<std::size_t> replaceAt_;  // where the next AddItem goes after a ReplaceItem
};

// The workstation's file of groups.
std::filesystem::path GroupFileOfWorkstation();

}  // namespace progman
