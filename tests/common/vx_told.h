// What a job told against what the disk shows, by outside readers: diff -r of folders (a failed
// job leaves the folder byte-identical, a restore gives back the folder that was backed up) and
// python3-dbfread's reading of a table with its memos (a job told done leaves the table whole).
#pragma once
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

extern char **environ;

namespace vxtold {

namespace fs = std::filesystem;

// Runs a program with an argument list (no shell): its exit code, its output in out.
inline int Run(const std::vector<std::string> &args, std::string &out) {
  int pipefd[2];
  if (::pipe(pipefd) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
  posix_spawn_file_actions_adddup2(&fa, pipefd[1], 2);
  posix_spawn_file_actions_addclose(&fa, pipefd[0]);
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(pipefd[1]);
  out.clear();
  char buf[4096];
  ssize_t n;
  while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  ::close(pipefd[0]);
  if (rc != 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A copy of a folder tree as it is now (links as links), to compare with later.
inline void CopyTree(const fs::path &from, const fs::path &to) {
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

// diff -r of two folders, hidden entries too: "" when they are the same, else what differs.
inline std::string DiffR(const fs::path &a, const fs::path &b) {
  std::string out;
  const int rc = Run({"diff", "-r", "--no-dereference", a.string(), b.string()}, out);
  if (rc == 0) return "";
  return out.empty() ? "diff failed with " + std::to_string(rc) : out;
}

inline bool DbfreadThere() {
  std::string out;
  return Run({"/usr/bin/python3", "-c", "import dbfread"}, out) == 0;
}

// The records of a table as python3-dbfread reads them, memos from its memo file included: one
// line a record (deleted ones marked "*"), or what dbfread said when it could not read it.
inline std::string DbfreadRecords(const fs::path &table) {
  static const char kScript[] =
      "import sys, dbfread\n"
      "t = dbfread.DBF(sys.argv[1], encoding='cp437', load=False, ignore_missing_memofile=False)\n"
      "print('|'.join(f.name + ':' + f.type + str(f.length) for f in t.fields))\n"
      "for r in t.records: print(' ' + repr(list(r.values())))\n"
      "for r in t.deleted: print('*' + repr(list(r.values())))\n";
  std::string out;
  if (Run({"/usr/bin/python3", "-c", kScript, table.string()}, out) != 0) return "unreadable: " + out;
  return out;
}

// Every entry of a folder tree, hidden ones too: relative path -> its bytes ("-> target" for a
// link, "/" for a folder).
using Tree = std::map<std::string, std::string>;
inline Tree ReadTree(const fs::path &dir) {
  Tree t;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path rel = fs::relative(it->path(), dir);
    if (it->is_symlink()) {
      t[rel.string()] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      t[rel.string()] = "/";
    } else {
      std::ifstream f(it->path(), std::ios::binary);
      t[rel.string()] = std::string(std::istreambuf_iterator<char>(f), {});
    }
  }
  return t;
}

// The outside readers, asked once for each state of the files they read: a run of a job that
// leaves the same bytes as an earlier run gets the answer the reader gave then. Jobs failing at
// each of their thousands of lookups leave only a few states.
class Readers {
 public:
  // dbfread's records of the table (its memo file read along).
  std::string Records(const fs::path &table) {
    fs::path memo = table;
    memo.replace_extension(".DBT");
    const size_t key = Key({table, memo});
    auto it = records_.find(key);
    if (it == records_.end()) it = records_.emplace(key, DbfreadRecords(table)).first;
    return it->second;
  }
  // diff -r of the two folders.
  std::string Diff(const fs::path &a, const fs::path &b) {
    std::string both = a.string() + '\1' + b.string() + '\1';
    for (const Tree &t : {ReadTree(a), ReadTree(b)}) {
      for (const auto &[n, bytes] : t) both += n + '\0' + std::to_string(bytes.size()) + '\0' + bytes;
      both += '\1';
    }
    const size_t key = std::hash<std::string>{}(both);
    auto it = diffs_.find(key);
    if (it == diffs_.end()) it = diffs_.emplace(key, DiffR(a, b)).first;
    return it->second;
  }

 private:
  static size_t Key(const std::vector<fs::path> &files) {
    std::string all;
    for (const fs::path &p : files) {
      std::ifstream f(p, std::ios::binary);
      all += p.string() + '\0' + std::string(std::istreambuf_iterator<char>(f), {}) + '\1';
    }
    return std::hash<std::string>{}(all);
  }
  std::map<size_t, std::string> records_, diffs_;
};

}  // namespace vxtold
