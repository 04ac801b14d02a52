// An in-process host for the plug-in's unit tests: one filter record with
// handles, properties, the six suites (each can be refused), an in-memory
// scripting descriptor and a document of interleaved 8- or 16-bit samples
// whose advance state hands out exactly the requested rectangles. One at a
// time (the host's callbacks carry no context).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "plugin/host_api.h"

struct FakeHandle {
  std::vector<uint8_t> bytes;
  int descriptor = -1;  // a descriptor held as a handle
};

// One descriptor entry; type is the four-character type code.
struct FakeDescValue {
  using Value = std::variant<int32_t, double, bool, std::u16string, std::string>;
  FakeDescValue() = default;
  template <class V>
  FakeDescValue(int32_t t, V v) : type(t), value(std::in_place_type<V>, std::move(v)) {}
  int32_t type = 0;
  Value value;
};
struct FakeDescriptor {
  std::vector<std::pair<int32_t, FakeDescValue>> entries;
  const FakeDescValue *Find(int32_t key) const;
};

struct FakeDocument {
  int width = 0, height = 0;
  int depth = 8;   // 8 or 16
  int planes = 3;  // including a transparency plane
  bool transparency = false;
  std::vector<uint8_t> pixels;  // interleaved, rows of width x planes x depth/8
  int RowBytes() const { return width * planes * (depth / 8); }
};

class FakeHost {
 public:
  FakeHost();
  ~FakeHost();
  static FakeHost &Current();

  DauberyFilterRecord record{};
  DauberyBigDocument big{};
  DauberyPlatformData platform{};
  DauberyDescriptorParameters descriptorParams{};

  // Suites by slot the host refuses; acquire and release calls in order.
  std::set<std::string> refused;
  std::vector<std::string> acquired;
  std::vector<std::string> released;

  std::map<int32_t, intptr_t> properties;  // simple values by key
  std::vector<uint8_t> title;              // 'unnm' bytes; none when empty and !hasTitle
  bool hasTitle = false;
  std::vector<std::pair<int32_t, intptr_t>> propertyWrites;

  // Action-control answers by string id: error, type id.
  std::map<std::string, std::pair<int32_t, int32_t>> typeIds;

  std::vector<std::unique_ptr<FakeDescriptor>> descriptors;
  std::vector<std::unique_ptr<FakeHandle>> handles;
  int liveZStrings = 0;
  int liveDescriptors = 0;

  FakeDocument document;
  std::vector<uint8_t> mask;  // 8-bit selection, width x height
  std::vector<uint8_t> inCopy, outCopy, maskCopy;
  int advanceCalls = 0;
  std::vector<int32_t> inputRates;  // the input rate at each advance
  int16_t advanceAnswer = 0;        // what advance state answers once
  // The host delivers only part of the request: rows cut to this many.
  int deliverRows = -1;
  std::vector<std::string> messages;

  // Sets up the document and the record's plane counts and rectangles.
  void SetDocument(int width, int height, int depth, bool transparency);
  // A descriptor handle the record's descriptor parameters point at.
  void SetDescriptor(const FakeDescriptor &d, int16_t playInfo);
  // The recorded step, when the plug-in made one.
  const FakeDescriptor *RecordedStep() const;
  DauberyHandle NewHandle(const std::vector<uint8_t> &bytes);
  std::vector<uint8_t> HandleBytes(DauberyHandle h) const;
  bool HandleLive(DauberyHandle h) const;

  // Calls the entry point.
  int16_t Call(int16_t selector, int16_t initialResult = 0x55);

  // Internal: advance state's work.
  int16_t Advance();
  void CommitOutput();

 private:
  DauberyBasicSuite basic_{};
  DauberyHandleProcs handleProcs_{};
  DauberyPropertyProcs propertyProcs_{};
  DauberyDescriptorSuite descriptorSuite_{};
  DauberyZStringSuite zstringSuite_{};
  DauberyActionControlSuite actionSuite_{};
  DauberyColorSpaceSuite colorSpaceSuite_{};
  DauberyChannelPortsSuite channelPortsSuite_{};
  DauberyHandleProcs unusedSuite_{};
  bool outPending_ = false;
  DauberyRect32 outRect_{};
};
