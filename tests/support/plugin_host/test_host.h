// The test host: loads the filter plug-in (dlopen, or the static twin's
// entry points directly), keeps an in-memory document and plays a host
// editor around it: the filter record, the six suites, advance state,
// handles, properties, the scripting descriptor and the stored parameters.
//
// Every call the plug-in makes into the host is recorded in order as one
// line ("advanceState in=0,0,4,4@65536 ...", "acquire <suite> 2", ...). Any
// suite or callback can be refused; advance state can fail with a given
// result and the abort test can answer yes from a given call on. A run
// writes into a working copy of the document, which becomes the document
// only when continue and finish both return 0.
//
// The callbacks of the host interface carry no context, so one TestHost is
// the current host at a time (the one that makes the call). No Qt.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "plugin/host_api.h"
#include "support/plugin_host/test_document.h"

// '8BIM' and friends as the host compares them.
constexpr int32_t HostCode(const char (&code)[5]) {
  return int32_t((uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
                 (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3])));
}

// One key of a scripting descriptor.
struct DescriptorValue {
  int32_t key = 0;
  int32_t type = 0;      // 'TEXT', 'long', 'doub', 'bool', or any other code
  bool zstring = false;  // 'TEXT' put or read as a ZString rather than narrow text
  std::string text;      // UTF-8
  int32_t integer = 0;
  double real = 0;
  bool boolean = false;

  static DescriptorValue Text(int32_t key, std::string text, bool zstring = true);
  static DescriptorValue Long(int32_t key, int32_t value);
  static DescriptorValue Double(int32_t key, double value);
  static DescriptorValue Bool(int32_t key, bool value);
  static DescriptorValue Other(int32_t key, int32_t type, int32_t value);
  bool operator==(const DescriptorValue& o) const;
};

// The description table's fields a host lists the filter by.
struct PluginDescription {
  bool valid = false;
  std::string menuName;
  std::string category;
  std::string enableRule;
  std::string entryName;
};
PluginDescription ReadDescription(const std::vector<uint8_t>& table);

class TestHost {
 public:
  enum class Callback {
    kBasicSuite,
    kAdvanceState,
    kAbort,
    kProgress,
    kHandles,
    kProperties,
    kDisplayPixels,
    kColorServices,
    kPlatformData,
    kMessage,
  };

  explicit TestHost(TestDocument document);
  ~TestHost();
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  // dlopen(RTLD_NOW | RTLD_LOCAL) and both exports; false with the reason.
  bool Load(const std::string& path, std::string* error = nullptr);
  // The static twin's functions, for tests that reach inside the plug-in.
  void Use(DauberyEntryPointProc entry, DauberyPluginInfoProc info);
  bool Loaded() const { return entry_ != nullptr; }
  std::vector<uint8_t> Info(int32_t which) const;

  // One entry call; the result starts as `initialResult`.
  int16_t Call(int16_t selector, int16_t initialResult = 0);
  struct Run {
    int16_t prepare = 0;
    int16_t start = 0;
    std::vector<int16_t> continues;
    int16_t finish = 0;
    bool finished = false;   // the host called finish
    bool committed = false;  // the working copy became the document
  };
  // Parameters, prepare, start, continue while the plug-in asks for pixels
  // (at most maxContinues times), finish, then the commit rule. Finish is not
  // called after a failed start (the plug-in ends such a run itself) unless
  // finishAfterFailedStart.
  Run RunFilter(int maxContinues = 64, bool finishAfterFailedStart = false);

  TestDocument& Document() { return document_; }
  const TestDocument& Working() const { return working_; }
  DauberyFilterRecord& Record() { return record_; }

  // What the host offers.
  void RefuseSuite(const std::string& name) { refusedSuites_.insert(name); }
  void RefuseCallback(Callback callback);
  // The large-document block with its 32-bit twins (present by default).
  void UseBigDocument(bool present);
  // The result of the n-th advance-state call (1-based; 0: every call).
  void InjectAdvanceResult(int call, int16_t result);
  // The abort test answers yes from its n-th call on (1-based).
  void InjectAbort(int fromCall) { abortFrom_ = fromCall; }
  // Only this part of an input request is delivered (empty: all of it).
  void ClipInput(const Rect& clip) { inputClip_ = clip; }
  // Called at every advance-state call (1-based) with its input and output
  // requests, before any injected result; a non-zero answer is the call's result.
  using AdvanceHook = std::function<int16_t(int call, const Rect& in, const Rect& out)>;
  void SetAdvanceHook(AdvanceHook hook) { advanceHook_ = std::move(hook); }
  int AbortCalls() const { return abortCalls_; }

  // Properties: 'plip', 'liss', the 'unnm' title as raw UTF-16 bytes.
  void SetPlayingAction(bool on) { playingAction_ = on; }
  void SetSmartLayer(bool on) { smartLayer_ = on; }
  void SetTitleBytes(std::vector<uint8_t> bytes) { title_ = std::move(bytes); }
  // The last 'wtch' value written; -1 when none was.
  int64_t WatchValue() const { return watch_; }

  // Scripting: descriptor parameters with this play mode and these keys
  // (no handle when withHandle is false); or none at all.
  void SetDescriptor(int16_t playInfo, const std::vector<DescriptorValue>& keys, bool withHandle = true);
  void RemoveDescriptorParameters();
  bool HasDescriptorParameters() const { return hasDescriptorParameters_; }
  // The descriptor the plug-in left in the descriptor parameters (the
  // recorded step), in the order its keys were put; false when none.
  bool RecordedStep(std::vector<DescriptorValue>& step) const;
  // stringIDToTypeID answers: the error and type id for a string.
  void SetTypeId(const std::string& stringId, int32_t error, int32_t typeId);

  // The parameters handle the host keeps between runs.
  void SetStoredParameters(const std::vector<uint8_t>& block);
  bool HasStoredParameters() const { return record_.parameters != nullptr; }
  std::vector<uint8_t> StoredParameters() const;

  // Everything the plug-in called, in order.
  const std::vector<std::string>& Calls() const { return calls_; }
  int CountCalls(const std::string& prefix) const;
  void ClearCalls() { calls_.clear(); }
  // The plug-in's messages to the user, as "caption: text".
  const std::vector<std::string>& Messages() const { return messages_; }
  // The texts the plug-in gave for its wait notice, in order.
  const std::vector<std::string>& WaitNoticeTexts() const { return waitNoticeTexts_; }
  // Suites acquired and not yet released; handles, descriptors and ZStrings alive.
  int OpenSuites() const { return openSuites_; }
  size_t LiveHandles() const { return handles_.size(); }
  size_t LiveDescriptors() const { return descriptors_.size(); }
  size_t LiveZStrings() const { return zstrings_.size(); }
  int AdvanceCalls() const { return advanceCalls_; }

  // The C callbacks reach the current host through these.
  struct Handle {
    std::vector<uint8_t> bytes;
    int locks = 0;
  };
  struct Descriptor {
    std::vector<DescriptorValue> values;
    int cursor = -1;  // the index getKey last answered: by-key reads use it
  };
  struct ZString {
    std::u16string units;
  };

 private:
  friend struct HostCallbacks;

  void BuildRecord();
  void Note(std::string line);
  bool SuiteOffered(const char* name) const;
  Rect ReadRequest(const DauberyRect16& narrow, const DauberyRect32* wide) const;
  void WriteDelivered(const Rect& r, DauberyRect16& narrow, DauberyRect32* wide) const;
  int16_t AdvanceState();
  void Deliver();
  void TakeBackOutput();
  DauberyHandle NewHandle(std::vector<uint8_t> bytes);
  Handle* FindHandle(DauberyHandle handle);
  Descriptor* FindDescriptor(DauberyDescriptor descriptor);
  ZString* FindZString(DauberyZString text);
  DauberyDescriptor NewDescriptor(std::vector<DescriptorValue> values);
  const DescriptorValue* Lookup(Descriptor& d, int32_t key);

  TestDocument document_;
  TestDocument working_;
  void* library_ = nullptr;
  DauberyEntryPointProc entry_ = nullptr;
  DauberyPluginInfoProc info_ = nullptr;

  DauberyFilterRecord record_{};
  DauberyBigDocument big_{};
  DauberyPlatformData platform_{};
  DauberyDescriptorParameters descriptorParameters_{};
  bool hasDescriptorParameters_ = false;
  bool useBig_ = true;
  std::set<Callback> refusedCallbacks_;
  std::set<std::string> refusedSuites_;

  std::map<int, int16_t> advanceResults_;
  AdvanceHook advanceHook_;
  int advanceCalls_ = 0;
  int abortFrom_ = 0;
  int abortCalls_ = 0;
  Rect inputClip_;
  std::vector<uint8_t> inBlock_, outBlock_, maskBlock_;
  Rect outDelivered_;
  int outLo_ = 0, outHi_ = -1;
  bool outPending_ = false;

  bool playingAction_ = false;
  bool smartLayer_ = false;
  std::vector<uint8_t> title_;
  int64_t watch_ = -1;
  std::map<std::string, std::pair<int32_t, int32_t>> typeIds_;

  std::map<DauberyHandle, std::unique_ptr<Handle>> handles_;
  std::map<DauberyDescriptor, std::unique_ptr<Descriptor>> descriptors_;
  std::map<DauberyZString, std::unique_ptr<ZString>> zstrings_;
  int openSuites_ = 0;
  std::vector<std::string> calls_;
  std::vector<std::string> messages_;
  std::vector<std::string> waitNoticeTexts_;
};
