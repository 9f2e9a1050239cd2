#pragma once
// A file system in memory that fails on cue: a call that fails with a reason,
// a disk that fills up, a read cut short, a power cut that freezes the disk as
// it was. For the faults a real disk will not show when a test asks.
//
// Files are whole values: a link is a copy, which no writer can tell apart
// since nothing is ever written into a file that exists.
#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/file_system.h"

namespace tv::test {

class FakeFileSystem : public FileSystem {
 public:
  enum class Op { Read, Create, Rename, Link, Remove, MakeDirectories };

  FakeFileSystem() { dirs_.insert("/"); }

  // Calls `op` on a name ending in `suffix` (either name of a rename or link)
  // fail with `reason`, the next `times` of them (forever when negative).
  void fail(Op op, std::string suffix, std::string reason = "Input/output error", int times = -1) {
    std::lock_guard<std::mutex> lock(m_);
    faults_.push_back(Fault{op, std::move(suffix), std::move(reason), times});
  }
  // Room for this many bytes of content in all; a write past it stops there.
  void setCapacity(std::optional<std::size_t> bytes) {
    std::lock_guard<std::mutex> lock(m_);
    capacity_ = bytes;
  }
  // Reads of names ending in `suffix` stop after `bytes`, as a file cut short under the reader.
  void cutReads(std::string suffix, std::size_t bytes) {
    std::lock_guard<std::mutex> lock(m_);
    cuts_.emplace_back(std::move(suffix), bytes);
  }
  // The power goes at the first `op` on a name ending in `suffix`: that call
  // and every later change fail and leave the disk as it was.
  void cutPowerAt(Op op, std::string suffix) {
    std::lock_guard<std::mutex> lock(m_);
    powerCut_ = Fault{op, std::move(suffix), "the device is gone", -1};
  }
  // Back to a disk that works, its content as the faults left it.
  void heal() {
    std::lock_guard<std::mutex> lock(m_);
    faults_.clear();
    cuts_.clear();
    capacity_.reset();
    powerCut_.reset();
    powerGone_ = false;
  }
  // Something other than a file or directory under the name (a FIFO, a link).
  void plantOther(const std::filesystem::path& p) {
    std::lock_guard<std::mutex> lock(m_);
    others_.insert(key(p));
  }
  // A disk with the same content and none of the faults, as the device
  // finds it when it starts again.
  std::unique_ptr<FakeFileSystem> copy() const {
    std::lock_guard<std::mutex> lock(m_);
    auto out = std::make_unique<FakeFileSystem>();
    out->files_ = files_;
    out->dirs_ = dirs_;
    out->others_ = others_;
    out->clock_ = clock_;
    return out;
  }
  std::size_t usedBytes() const {
    std::lock_guard<std::mutex> lock(m_);
    return used();
  }
  std::optional<std::string> content(const std::filesystem::path& p) const {
    std::lock_guard<std::mutex> lock(m_);
    auto it = files_.find(key(p));
    if (it == files_.end()) return std::nullopt;
    return it->second.bytes;
  }

  EntryKind kind(const std::filesystem::path& p) const override {
    std::lock_guard<std::mutex> lock(m_);
    return kindOf(key(p));
  }

  Result<std::string> read(const std::filesystem::path& file, std::uintmax_t maxBytes) const override {
    std::lock_guard<std::mutex> lock(m_);
    using R = Result<std::string>;
    const std::string k = key(file);
    if (auto why = faultFor(Op::Read, k)) return R::failure("cannot read " + k + ": " + *why);
    const EntryKind kd = kindOf(k);
    if (kd == EntryKind::Missing) return R::failure("cannot read " + k + ": No such file or directory");
    if (kd != EntryKind::File) return R::failure("cannot read " + k + ": not a regular file");
    std::string bytes = files_.at(k).bytes;
    if (bytes.size() > maxBytes) return R::failure(k + " is too large (" + std::to_string(bytes.size()) + " bytes)");
    for (const auto& [suffix, n] : cuts_)
      if (endsWith(k, suffix)) bytes.resize(std::min(bytes.size(), n));
    return R::success(std::move(bytes));
  }

  Status create(const std::filesystem::path& file, std::string_view bytes, std::size_t = 0) override {
    std::lock_guard<std::mutex> lock(m_);
    const std::string k = key(file);
    if (auto why = changeRefused(Op::Create, k)) return Status::failure("cannot create " + k + ": " + *why);
    if (kindOf(k) != EntryKind::Missing) return Status::failure("cannot create " + k + ": File exists");
    if (!dirs_.count(parentOf(k))) return Status::failure("cannot create " + k + ": No such file or directory");
    std::size_t room = bytes.size();
    if (capacity_) room = std::min(room, *capacity_ - std::min(*capacity_, used()));
    // What was written before the failure stays, as on a real disk.
    files_[k] = Entry{std::string(bytes.substr(0, room)), ++clock_};
    if (auto why = faultFor(Op::Create, k)) return Status::failure("cannot write " + k + ": " + *why);
    if (room < bytes.size()) return Status::failure("cannot write " + k + ": No space left on device");
    return Status::success();
  }

  Status rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    std::lock_guard<std::mutex> lock(m_);
    const std::string a = key(from), b = key(to);
    if (auto why = changeRefused(Op::Rename, a, b)) return Status::failure(*why);
    if (!files_.count(a)) return Status::failure("No such file or directory");
    if (dirs_.count(b)) return Status::failure("Is a directory");
    if (!dirs_.count(parentOf(b))) return Status::failure("No such file or directory");
    others_.erase(b);
    files_[b] = files_[a];
    files_.erase(a);
    return Status::success();
  }

  Status link(const std::filesystem::path& existing, const std::filesystem::path& name) override {
    std::lock_guard<std::mutex> lock(m_);
    const std::string a = key(existing), b = key(name);
    if (auto why = changeRefused(Op::Link, a, b)) return Status::failure(*why);
    if (!files_.count(a)) return Status::failure("No such file or directory");
    if (kindOf(b) != EntryKind::Missing) return Status::failure("File exists");
    files_[b] = files_[a];
    return Status::success();
  }

  Status remove(const std::filesystem::path& p) override {
    std::lock_guard<std::mutex> lock(m_);
    const std::string k = key(p);
    if (auto why = changeRefused(Op::Remove, k)) return Status::failure(*why);
    if (dirs_.count(k)) return Status::failure("Is a directory");
    files_.erase(k);
    others_.erase(k);
    return Status::success();
  }

  Status makeDirectories(const std::filesystem::path& dir) override {
    std::lock_guard<std::mutex> lock(m_);
    const std::string k = key(dir);
    if (auto why = changeRefused(Op::MakeDirectories, k)) return Status::failure(*why);
    for (std::string d = k; !dirs_.count(d); d = parentOf(d)) {
      if (files_.count(d) || others_.count(d)) return Status::failure("Not a directory");
      dirs_.insert(d);
    }
    return Status::success();
  }

  void syncDirectory(const std::filesystem::path&) override {}

  std::vector<std::string> list(const std::filesystem::path& dir) const override {
    std::lock_guard<std::mutex> lock(m_);
    const std::string k = key(dir);
    std::vector<std::string> out;
    auto add = [&](const std::string& name) {
      if (name != k && parentOf(name) == k) out.push_back(std::filesystem::path(name).filename().string());
    };
    for (const auto& [name, e] : files_) add(name);
    for (const std::string& name : dirs_) add(name);
    for (const std::string& name : others_) add(name);
    std::sort(out.begin(), out.end());
    return out;
  }

  std::optional<std::filesystem::file_time_type> modified(const std::filesystem::path& p) const override {
    std::lock_guard<std::mutex> lock(m_);
    auto it = files_.find(key(p));
    if (it == files_.end()) return std::nullopt;
    return std::filesystem::file_time_type(std::filesystem::file_time_type::duration(it->second.written));
  }

 private:
  struct Entry {
    std::string bytes;
    long written = 0;  // when, by the fake's own clock
  };
  struct Fault {
    Op op;
    std::string suffix;
    std::string reason;
    int times;
  };

  static std::string key(const std::filesystem::path& p) {
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
  }
  static std::string parentOf(const std::string& k) {
    const std::string p = std::filesystem::path(k).parent_path().string();
    return p.empty() ? "/" : p;
  }
  static bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
  }
  EntryKind kindOf(const std::string& k) const {
    if (files_.count(k)) return EntryKind::File;
    if (dirs_.count(k)) return EntryKind::Directory;
    if (others_.count(k)) return EntryKind::Other;
    return EntryKind::Missing;
  }
  std::size_t used() const {
    std::size_t n = 0;
    for (const auto& [name, e] : files_) n += e.bytes.size();
    return n;
  }
  std::optional<std::string> faultFor(Op op, const std::string& a, const std::string& b = {}) const {
    for (Fault& f : faults_) {
      if (f.op != op || f.times == 0 || !(endsWith(a, f.suffix) || (!b.empty() && endsWith(b, f.suffix)))) continue;
      if (f.times > 0) --f.times;
      return f.reason;
    }
    return std::nullopt;
  }
  // A change on a disk whose power went, or the call the power goes at; the
  // other faults of Create fall on the write itself.
  std::optional<std::string> changeRefused(Op op, const std::string& a, const std::string& b = {}) const {
    if (powerCut_ && powerCut_->op == op &&
        (endsWith(a, powerCut_->suffix) || (!b.empty() && endsWith(b, powerCut_->suffix))))
      powerGone_ = true;
    if (powerGone_) return std::string("the device is gone");
    if (op == Op::Create) return std::nullopt;
    return faultFor(op, a, b);
  }

  mutable std::mutex m_;
  std::map<std::string, Entry> files_;
  std::set<std::string> dirs_;
  std::set<std::string> others_;
  mutable std::vector<Fault> faults_;
  std::vector<std::pair<std::string, std::size_t>> cuts_;
  std::optional<std::size_t> capacity_;
  std::optional<Fault> powerCut_;
  mutable bool powerGone_ = false;
  long clock_ = 0;
};

}  // namespace tv::test
