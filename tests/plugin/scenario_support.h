// What the scenario tests share: the engine's parameter block, documents,
// the identifiers the plug-in converts, and the step lines of the usual
// parts of a call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ipc/wire/parameter_block.h"
#include "support/plugin_host/fake_engine_script.h"
#include "support/plugin_host/filter_call_bench.h"
#include "support/plugin_host/test_host.h"

namespace scenario {

// A scenario run once through the test endpoint and once through the
// plug-in's own.
class OnEachEndpoint : public ::testing::TestWithParam<BenchEndpoint> {};
inline const auto kEndpoints = ::testing::Values(BenchEndpoint::kTest, BenchEndpoint::kPlugin);
inline std::string EndpointName(const ::testing::TestParamInfo<BenchEndpoint>& info) {
  return info.param == BenchEndpoint::kTest ? "TestEndpoint" : "PluginEndpoint";
}

inline constexpr const char* kNewLayerId = "Velquor Daubery 4 New Layer Output";
inline constexpr const char* kRestrictionId = "Velquor Daubery 4 New Layer 16-bit Restriction";
inline constexpr const char* kAutomationId = "Running from Daubery 4 Plyscope";

// The engine's parameters: a setting name, an integer, and "Create New
// Layer" (NLnl) as given; keys in ascending order, as the engine writes them.
inline std::vector<uint8_t> EngineBlock(int32_t newLayer) {
  ParameterBlockWriter w;
  w.AddInt(HostCode("Intn"), 2);
  w.AddInt(HostCode("NLnl"), newLayer);
  w.AddString(HostCode("SEna"), "Oil");
  return w.Take();
}
inline std::string ParamsStep(const std::vector<uint8_t>& block) {
  return block.empty() ? std::string("params\n") : "params " + fake_engine::ToHex(block) + "\n";
}

inline TestDocument Document(int bytesPerSample = 1, bool transparency = false, int filterCase = 1) {
  TestDocument d(6, 4, bytesPerSample, transparency, false);
  d.FillPattern(1);
  d.filterCase = filterCase;
  return d;
}

// A host on which the new-layer output can be offered.
inline void OfferNewLayer(TestHost& host, bool restriction = false) {
  host.SetTypeId(kNewLayerId, 0, 7001);
  if (restriction) host.SetTypeId(kRestrictionId, 0, 7002);
}

// One output block of the whole 6 x 4 document: `channels` samples of one
// byte a pixel, rows tightly packed; the bytes, and the step that sends them.
inline std::vector<uint8_t> OutputBytes(int channels, int bytesPerSample = 1, uint8_t seed = 40) {
  std::vector<uint8_t> bytes(size_t(6 * 4 * channels * bytesPerSample));
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(seed + i * 3);
  return bytes;
}
inline std::string OutputStep(int channels, const std::vector<uint8_t>& bytes, int bytesPerSample = 1) {
  const int rowBytes = 6 * channels * bytesPerSample;
  return "send 20 rect@4=0,0,6,4 i32@20=" + std::to_string(rowBytes) + " i32@24=" + std::to_string(bytesPerSample) +
         " i32@28=" + std::to_string(channels) + " i32@32=0 i32@36=3 u8@40=" + (channels == 4 ? "1" : "0") +
         " u8@73=1 data=" + fake_engine::ToHex(bytes) + "\n";
}

// The whole render: asked for, one block written and acknowledged, finished.
inline std::string RenderSteps(const std::vector<uint8_t>& bytes, int channels = 3) {
  return "expect 23\n" + OutputStep(channels, bytes) + "expect 21 i32@4=0\npost finished result=0\n";
}

// The engine's parameters asked for: size, then block (none when empty).
inline std::string FetchSteps(const std::vector<uint8_t>& block) {
  return block.empty() ? std::string("expect 14\n") : std::string("expect 14\nexpect 12\n");
}

// The document after a block of `channels` colour (and transparency) samples.
inline TestDocument WithOutput(TestDocument d, const std::vector<uint8_t>& bytes, int channels) {
  size_t i = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x)
      for (int c = 0; c < channels; ++c) d.SetSample(x, y, c, bytes[i++]);
  return d;
}

inline const DescriptorValue* Find(const std::vector<DescriptorValue>& step, const char (&key)[5]) {
  for (const DescriptorValue& v : step)
    if (v.key == HostCode(key)) return &v;
  return nullptr;
}

}  // namespace scenario
