// The real program as the plug-in's engine: a scripted plug-in in a forked
// child makes its channel, starts the build's own program with "-server:"
// and "-clientpid:" (no display, sandboxed), serves a generated picture and
// mask in tiles, renders with a factory preset and asks the engine to exit.
// The picture that comes back is checked against the same render made in
// this process from the job's own buffers.
// The test process adopts the engine (a subreaper), so it sees its end and
// exit code whatever happens to the plug-in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "end_to_end_support.h"
#include "filter/general_filter.h"
#include "host/remote/parameter_block_map.h"
#include "image/image_buffer.h"
#include "image/kw_result.h"
#include "ipc/ipc_names.h"
#include "ipc/memory_buffer.h"
#include "ipc/proxy_channel.h"
#include "ipc/wire/messages.h"
#include "masks/mask_layer_set.h"
#include "oil_preset_reference.h"
#include "params/four_char_code.h"
#include "params/parameter_map.h"
#include "render/pipeline/final_rendering_job.h"
#include "render/pipeline/full_resolution_render.h"
#include "support/ipc/forked_peer.h"
#include "support/ipc/scripted_plugin.h"

namespace {

using end_to_end::ProgramSandbox;

constexpr char kServer[] = "endtoend1";

// The picture's samples: distinct along both axes, full range at 2 bytes.
uint16_t PictureSample(int x, int y, int channel, int bytesPerSample) {
  const uint32_t v = uint32_t(x * 7 + y * 13 + channel * 61);
  return bytesPerSample == 2 ? uint16_t((v * 97u) % 32769u) : uint16_t(v & 255u);
}

// A soft elliptic selection: full inside 80% of the radii, none outside them.
uint16_t MaskSample(int x, int y, int width, int height, int bytesPerSample) {
  const double dx = (x + 0.5 - width / 2.0) / (width * 0.4);
  const double dy = (y + 0.5 - height / 2.0) / (height * 0.4);
  const double d = std::sqrt(dx * dx + dy * dy);
  const double full = bytesPerSample == 2 ? 32768.0 : 255.0;
  const double share = d <= 0.8 ? 1.0 : d >= 1.0 ? 0.0 : (1.0 - d) / 0.2;
  return uint16_t(std::lround(share * full));
}

void PutSample(unsigned char* at, int bytesPerSample, uint16_t value) {
  if (bytesPerSample == 2) std::memcpy(at, &value, 2);
  else *at = static_cast<unsigned char>(value);
}

uint16_t GetSample(const unsigned char* at, int bytesPerSample) {
  if (bytesPerSample == 1) return *at;
  uint16_t value;
  std::memcpy(&value, at, 2);
  return value;
}

struct Call {
  int width = 1000;
  int height = 700;
  int bytesPerChannel = 1;
  bool mask = false;
  // The plug-in ends (SIGKILL) when the first output block arrives.
  bool killAtFirstBlock = false;
  // A first call that the host aborts at the engine's first progress post,
  // then keep-alive and a second call to the kept engine.
  bool abortFirstCall = false;
};

// The plug-in's side, in the forked child: nothing of Qt is used here.
class PluginCall {
 public:
  PluginCall(ForkedPeer& self, const Call& call, std::vector<std::string> argv, std::vector<std::string> env,
             std::string folder, std::vector<uint8_t> parameters)
      : self_(self),
        call_(call),
        argv_(std::move(argv)),
        env_(std::move(env)),
        folder_(std::move(folder)),
        parameters_(std::move(parameters)),
        plugin_(kServer, LinkTimings::Defaults()) {
    samples_.assign(size_t(call.width) * size_t(call.height) * 3 * size_t(call.bytesPerChannel), 0);
    written_.assign(size_t(call.width) * size_t(call.height), 0);
  }

  int Run() {
    const pid_t engine = StartEngine();
    if (engine <= 0) return 10;
    WriteFile(folder_ + "/engine.pid", std::to_string(engine));
    self_.Tell('s');
    if (!WaitForEngineChannel(engine)) return 11;
    plugin_.ConnectToEngine(int(engine));
    plugin_.RegisterHandler(kMsgReadScaledInputPixels, [this](msgBase* m) { ServeSource(m); });
    plugin_.RegisterHandler(kMsgReadScaledMaskPixels, [this](msgBase* m) { ServeMask(m); });
    plugin_.RegisterHandler(kMsgWriteOutputPixels, [this](msgBase* m) { TakeOutput(m); });
    plugin_.RegisterHandler(kMsgProgress, [this](msgBase*) {
      // The host's abort is the plug-in's answer to a progress post.
      if (aborting_) {
        aborting_ = false;
        plugin_.Post(msgProgress());
      }
    });

    int32_t firstResult = -999;
    if (call_.abortFirstCall) {
      aborting_ = true;
      if (const int failed = OneCall(kMsgImageInfoNewEngine, firstResult)) return failed;
      std::fill(written_.begin(), written_.end(), 0);
      // The engine takes the plug-in's channel over with the keep-alive.
      plugin_.OwnChannel()->SetOwner(false);
      msgKeepAlive keep;
      keep.SetSeconds(600);
      if (!plugin_.Post(keep)) return 17;
    }
    int32_t result = -999;
    if (const int failed = OneCall(call_.abortFirstCall ? kMsgImageInfoKeptEngine : kMsgImageInfoNewEngine, result))
      return failed;
    // The parameters the engine keeps for the image, as the plug-in
    // records them after a call.
    const ScriptedPlugin::ParametersBack parameters = plugin_.GetParameters();
    if (parameters.status != 0) return 18;
    // The render's result, the mask requests, the output samples over the
    // whole picture, a coverage byte per pixel, the first call's result,
    // then the parameter block.
    std::string out(reinterpret_cast<const char*>(&result), sizeof result);
    out.append(reinterpret_cast<const char*>(&maskTiles_), sizeof maskTiles_);
    out.append(samples_.begin(), samples_.end());
    out.append(written_.begin(), written_.end());
    out.append(reinterpret_cast<const char*>(&firstResult), sizeof firstResult);
    out.append(parameters.block.begin(), parameters.block.end());
    WriteFile(folder_ + "/result", out);
    return plugin_.Post(msgExitApplication()) ? 0 : 16;
  }

 private:
  static void WriteFile(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return;
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += size_t(n);
    }
    ::close(fd);
  }

  // Image information, parameters and a render, as one filter call sends
  // them; 0 with the call's result, else the step that failed.
  int OneCall(int32_t imageInfoSelector, int32_t& result) {
    msgImageInfo info = MakeImageInfo(1, call_.width, call_.height);
    // The wire is little-endian, as this machine.
    std::memcpy(info.Bytes(), &imageInfoSelector, sizeof imageInfoSelector);
    info.SetBytesPerChannel(uint8_t(call_.bytesPerChannel));
    info.SetHasMask(call_.mask);
    info.SetHasSelection(call_.mask);
    if (!plugin_.Post(msgHostInfo()) || !plugin_.Post(info)) return 12;
    if (plugin_.SetParameters(parameters_) != 0) return 13;
    if (!plugin_.Post(msgRender())) return 14;
    if (!plugin_.WaitForEngineMessage(kMsgFinishedRendering, 240000)) return 15;
    for (const WireSlot& slot : plugin_.EngineMessages())
      if (slot.Base()->Selector() == kMsgFinishedRendering) result = slot.Base()->As<msgFinishedRendering>().Result();
    return 0;
  }

  pid_t StartEngine() {
    std::vector<std::string> arguments = argv_;
    arguments.push_back("-clientpid:" + std::to_string(getpid()));
    std::vector<char*> args;
    for (std::string& a : arguments) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env_) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string errors = folder_ + "/engine.err";
    const pid_t pid = fork();
    if (pid == 0) {
      const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd >= 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
      }
      ::execve(args[0], args.data(), envp.data());
      _exit(127);
    }
    return pid;
  }

  // The engine's last long-lived buffer exists once its channel does.
  bool WaitForEngineChannel(pid_t engine) {
    const std::string last = LinkStem(kServer) + "CCInBuffer";
    for (int i = 0; i < 3000; ++i) {
      if (!ListSegments(last).empty()) return true;
      int status = 0;
      if (waitpid(engine, &status, WNOHANG) == engine) return false;
      if (self_.Hear('x', 10)) return false;
    }
    return false;
  }

  std::unique_ptr<IPCMemoryBuffer> OpenBuffer(const std::string& name) {
    auto buffer = std::make_unique<IPCMemoryBuffer>(kServer, true);
    try {
      buffer->Open(name);
    } catch (const std::exception&) {
      return nullptr;
    }
    return buffer;
  }

  void ServeSource(msgBase* m) {
    const auto q = m->As<msgReadScaledInputPixels>();
    msgReadScaledInputPixelsResponse reply;
    const Rect tile = q.TileRect().To<Rect>();
    const int bps = q.BytesPerSample();
    const int channels = q.Channels();
    const size_t rowBytes = size_t(q.RowBytes());
    auto buffer = OpenBuffer(q.BufferName());
    const size_t need = size_t(tile.Height() - 1) * rowBytes + size_t(tile.Width() * bps * channels);
    if (!buffer || size_t(buffer->Size()) < need) {
      reply.SetStatus(-1);
    } else {
      auto* payload = static_cast<unsigned char*>(buffer->Data());
      for (int y = tile.top; y < tile.bottom; ++y)
        for (int x = tile.left; x < tile.right; ++x)
          for (int c = 0; c < channels; ++c)
            PutSample(payload + size_t(y - tile.top) * rowBytes + size_t(((x - tile.left) * channels + c) * bps), bps,
                      PictureSample(x, y, c, bps));
    }
    plugin_.SendResponse(reply);
  }

  void ServeMask(msgBase* m) {
    const auto q = m->As<msgReadScaledMaskPixels>();
    msgReadScaledMaskPixelsResponse reply;
    ++maskTiles_;
    if (call_.mask && !q.DoNotServe()) {
      const Rect tile = q.TileRect().To<Rect>();
      const int bps = q.BytesPerSample();
      const size_t rowBytes = size_t(q.RowBytes());
      auto buffer = OpenBuffer(q.BufferName());
      const size_t need = size_t(tile.Height() - 1) * rowBytes + size_t(tile.Width() * bps);
      if (buffer && size_t(buffer->Size()) >= need) {
        auto* payload = static_cast<unsigned char*>(buffer->Data());
        for (int y = tile.top; y < tile.bottom; ++y)
          for (int x = tile.left; x < tile.right; ++x)
            PutSample(payload + size_t(y - tile.top) * rowBytes + size_t((x - tile.left) * bps), bps,
                      MaskSample(x, y, call_.width, call_.height, bps));
        reply.SetServed(true);
      }
    }
    plugin_.SendResponse(reply);
  }

  void TakeOutput(msgBase* m) {
    if (call_.killAtFirstBlock) {
      self_.Tell('b');
      self_.Hear('x', 60000);  // killed meanwhile
    }
    const auto q = m->As<msgWriteOutputPixels>();
    const Rect r = q.BlockRect().To<Rect>();
    auto buffer = OpenBuffer(q.BufferName());
    const int bps = q.BytesPerSample();
    const int channels = q.Channels();
    int32_t status = -1;
    if (buffer && !r.IsEmpty() && bps == call_.bytesPerChannel && channels >= 3 && r.left >= 0 && r.top >= 0 &&
        r.right <= call_.width && r.bottom <= call_.height) {
      const size_t need = size_t(r.Height() - 1) * size_t(q.RowBytes()) + size_t(r.Width() * bps * channels);
      if (size_t(buffer->Size()) >= need) {
        const auto* payload = static_cast<const unsigned char*>(buffer->Data());
        for (int y = r.top; y < r.bottom; ++y)
          for (int x = r.left; x < r.right; ++x) {
            const unsigned char* from = payload + size_t(y - r.top) * size_t(q.RowBytes()) +
                                        size_t((x - r.left) * bps * channels);
            std::memcpy(&samples_[(size_t(y) * size_t(call_.width) + size_t(x)) * 3 * size_t(bps)], from,
                        size_t(3 * bps));
            ++written_[size_t(y) * size_t(call_.width) + size_t(x)];
          }
        status = 0;
      }
    }
    msgOutputWritten answer;
    answer.SetStatus(status);
    plugin_.Post(answer);
  }

  ForkedPeer& self_;
  Call call_;
  std::vector<std::string> argv_;
  std::vector<std::string> env_;
  std::string folder_;
  std::vector<uint8_t> parameters_;
  ScriptedPlugin plugin_;
  std::vector<unsigned char> samples_;
  std::vector<unsigned char> written_;
  int32_t maskTiles_ = 0;
  bool aborting_ = false;
};

std::shared_ptr<KWImageBuffer> PictureBuffer(const Call& call) {
  const int bps = call.bytesPerChannel;
  auto buffer = std::make_shared<KWImageBuffer>(Rect(0, 0, call.width, call.height), bps, 3);
  for (int y = 0; y < call.height; ++y)
    for (int x = 0; x < call.width; ++x)
      for (int c = 0; c < 3; ++c) PutSample(buffer->ByteAddress(x, y) + c * bps, bps, PictureSample(x, y, c, bps));
  return buffer;
}

std::shared_ptr<KWImageBuffer> MaskBuffer(const Call& call) {
  const int bps = call.bytesPerChannel;
  auto buffer = std::make_shared<KWImageBuffer>(Rect(0, 0, call.width, call.height), bps, 1);
  for (int y = 0; y < call.height; ++y)
    for (int x = 0; x < call.width; ++x)
      PutSample(buffer->ByteAddress(x, y), bps, MaskSample(x, y, call.width, call.height, bps));
  return buffer;
}

bool selectionForRender = false;
bool SelectionForRender() { return selectionForRender; }

// The call's picture, selection, parameters and image seed rendered in this
// process into the job's own buffers; null when the render failed.
std::shared_ptr<KWImageBuffer> RenderInProcess(const Call& call, const ParameterMap& parameters) {
  FinalRenderingJob job;
  job.filter = CreateFilter(0);
  job.parameters = parameters;
  job.pixelFormat = PixelFormat::RGB();
  job.filterRect = job.maskRect = job.imageRect = Rect(0, 0, call.width, call.height);
  job.imageSeed = 10075;
  job.dropPipelineData = true;
  job.sourceBuffer = PictureBuffer(call);
  if (call.mask) job.maskBuffer = job.scaledMaskBuffer = MaskBuffer(call);
  job.destinationBuffer = std::make_shared<KWImageBuffer>(job.filterRect, call.bytesPerChannel, 3);
  // The engine's image reports its selection to the painted areas.
  selectionForRender = call.mask;
  HostHasSelectionFunction = &SelectionForRender;
  const KWResult result = RenderFullResolution(job);
  HostHasSelectionFunction = nullptr;
  return result == KWResult::kDone ? job.destinationBuffer : nullptr;
}

// How an adopted engine ended: its exit code, 128 + signal, or -1 when it
// had not ended within the bound (it is then killed).
int ReapEngine(pid_t engine, int boundMs) {
  for (int waited = 0; waited <= boundMs; waited += 10) {
    int status = 0;
    const pid_t done = waitpid(engine, &status, WNOHANG);
    if (done == engine) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (done < 0 && errno != EINTR) return -2;
    usleep(10000);
  }
  kill(engine, SIGKILL);
  waitpid(engine, nullptr, 0);
  return -1;
}

class EndToEndServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The in-process render waits on an event loop.
    static int argc = 1;
    static char name[] = "server_end_to_end_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }

  void SetUp() override {
    ASSERT_TRUE(sandbox_.IsValid() && folder_.isValid());
    // Orphans of the plug-in's child come to this process, which reaps them.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  }
  void TearDown() override { prctl(PR_SET_CHILD_SUBREAPER, 0); }

  // What the engine wrote on stdout and stderr.
  std::string EngineErrors() const {
    QFile file(folder_.filePath(QStringLiteral("engine.err")));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
  }

  std::vector<std::string> Environment() const {
    QProcessEnvironment environment = sandbox_.HeadlessEnvironment();
    environment.insert(QStringLiteral("DAUBERY_IPC_PREFIX"), QString::fromStdString(prefix_.Prefix()));
    std::vector<std::string> list;
    for (const QString& entry : environment.toStringList()) list.push_back(entry.toStdString());
    return list;
  }

  // A forked plug-in making `call`; it starts the engine, whose process id
  // comes from the pid file the plug-in writes (0 when it never started).
  std::unique_ptr<ForkedPeer> StartPluginCall(const Call& call, pid_t* engine) {
    const std::string folder = folder_.path().toStdString();
    const std::vector<uint8_t> preset = OilPresetReference();
    const std::vector<std::string> environment = Environment();
    auto plugin = std::make_unique<ForkedPeer>([&](ForkedPeer& self) {
      PluginCall run(self, call, {DAUBERY_EXECUTABLE, std::string("-server:") + kServer}, environment, folder,
                     preset);
      return run.Run();
    });
    *engine = 0;
    if (!plugin->WaitFor('s', 20000)) return plugin;
    QFile pidFile(folder_.filePath("engine.pid"));
    if (pidFile.open(QIODevice::ReadOnly)) *engine = pid_t(pidFile.readAll().toInt());
    return plugin;
  }

  TestLinkPrefix prefix_;
  ProgramSandbox sandbox_;
  QTemporaryDir folder_;
};

TEST_F(EndToEndServerTest, APaintedPictureComesBackAndTheEngineEndsOnTheExitRequest) {
  struct Case {
    const char* what;
    Call call;
  };
  Call eightBit;
  Call masked;
  masked.mask = true;
  Call sixteenBit;
  sixteenBit.bytesPerChannel = 2;
  Call sixteenBitMasked = sixteenBit;
  sixteenBitMasked.mask = true;
  Call afterAbort;
  afterAbort.abortFirstCall = true;
  for (const Case& c : {Case{"8-bit", eightBit}, Case{"8-bit in a soft elliptic selection", masked},
                        Case{"16-bit", sixteenBit}, Case{"16-bit in a soft elliptic selection", sixteenBitMasked},
                        Case{"a kept engine's call after the host aborted the first", afterAbort}}) {
    SCOPED_TRACE(c.what);
    const Call call = c.call;
    pid_t engine = 0;
    const std::unique_ptr<ForkedPeer> plugin = StartPluginCall(call, &engine);
    ASSERT_GT(engine, 0);
    EXPECT_EQ(plugin->Reap(300000), 0);
    // After the exit request the engine ends within 6 s with code 0.
    EXPECT_EQ(ReapEngine(engine, 6000), 0) << EngineErrors();
    EXPECT_TRUE(prefix_.Segments().empty()) << prefix_.Segments().size() << " segments left";

    QFile resultFile(folder_.filePath("result"));
    ASSERT_TRUE(resultFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = resultFile.readAll();
    const size_t pixels = size_t(call.width) * size_t(call.height);
    const size_t bps = size_t(call.bytesPerChannel);
    const size_t sampleBytes = pixels * 3 * bps;
    const size_t fixedBytes = 3 * sizeof(int32_t) + sampleBytes + pixels;
    ASSERT_GT(size_t(bytes.size()), fixedBytes);
    int32_t result = -999;
    int32_t maskTiles = -1;
    int32_t firstResult = -999;
    std::memcpy(&result, bytes.constData(), sizeof result);
    std::memcpy(&maskTiles, bytes.constData() + sizeof result, sizeof maskTiles);
    std::memcpy(&firstResult, bytes.constData() + fixedBytes - sizeof firstResult, sizeof firstResult);
    EXPECT_EQ(result, 0);
    // The host's abort ends the first call only.
    if (call.abortFirstCall) {
      EXPECT_EQ(firstResult, int(KWResult::kAborted));
    }
    // Two rows of 500 x 500 tiles cover the picture; no mask, no request.
    EXPECT_EQ(maskTiles, call.mask ? 4 : 0);
    const auto* samples = reinterpret_cast<const unsigned char*>(bytes.constData()) + 2 * sizeof result;
    const auto* written = samples + sampleBytes;
    int unwritten = 0;
    int overwritten = 0;
    for (size_t at = 0; at < pixels; ++at) {
      unwritten += written[at] == 0;
      overwritten += written[at] > 1;
    }
    EXPECT_EQ(unwritten, 0);
    EXPECT_EQ(overwritten, 0);

    ParameterMap parameters;
    ASSERT_TRUE(DecodeParameterBlock(reinterpret_cast<const uint8_t*>(bytes.constData()) + fixedBytes,
                                     size_t(bytes.size()) - fixedBytes, parameters));
    const std::shared_ptr<KWImageBuffer> expected = RenderInProcess(call, parameters);
    ASSERT_TRUE(expected);
    int different = 0;
    int unselectedPainted = 0;
    int unselected = 0;
    int painted = 0;
    for (int y = 0; y < call.height; ++y)
      for (int x = 0; x < call.width; ++x) {
        const size_t at = size_t(y) * size_t(call.width) + size_t(x);
        const bool selected = !call.mask || MaskSample(x, y, call.width, call.height, call.bytesPerChannel) != 0;
        unselected += !selected;
        for (int ch = 0; ch < 3; ++ch) {
          const int bytesPerSample = call.bytesPerChannel;
          const uint16_t out = GetSample(samples + (at * 3 + size_t(ch)) * bps, bytesPerSample);
          const uint16_t reference = GetSample(expected->ByteAddress(x, y) + ch * bytesPerSample, bytesPerSample);
          if (out != reference && different++ < 3)
            ADD_FAILURE() << x << "," << y << "," << ch << ": " << out << " against " << reference;
          const bool source = out == PictureSample(x, y, ch, bytesPerSample);
          if (!source && !selected) ++unselectedPainted;
          if (!source && selected) ++painted;
        }
      }
    // Sample for sample the in-process render, and the source wherever the
    // selection is 0.
    EXPECT_EQ(different, 0);
    EXPECT_EQ(unselectedPainted, 0);
    if (call.mask) {
      EXPECT_GT(unselected, int(pixels / 10));
    }
    EXPECT_GT(painted, int(pixels));
    QFile::remove(folder_.filePath("result"));
  }
}

TEST_F(EndToEndServerTest, AKilledPluginEndsTheEngineWithItsMessageAndNoSegmentLeft) {
  // A small picture: one block, the kill at the render's end.
  Call call;
  call.width = 240;
  call.height = 160;
  call.killAtFirstBlock = true;
  pid_t engine = 0;
  const std::unique_ptr<ForkedPeer> plugin = StartPluginCall(call, &engine);
  ASSERT_GT(engine, 0);
  ASSERT_TRUE(plugin->WaitFor('b', 240000));
  plugin->Kill();
  plugin->Reap(10000);
  EXPECT_GE(ReapEngine(engine, 4000), 0) << EngineErrors();
  EXPECT_NE(EngineErrors().find("An unexpected error has occurred.  The filter will now exit."), std::string::npos)
      << EngineErrors();
  EXPECT_TRUE(prefix_.Segments().empty()) << prefix_.Segments().size() << " segments left";
}

TEST_F(EndToEndServerTest, AnUnusableServerNameOrAMissingPluginChannelExitsWithTwoAndCreatesNothing) {
  struct Case {
    const char* what;
    QString server;
    const char* message;
  };
  const Case cases[] = {
      {"a path", QStringLiteral("../x"), "not 1 to 16 letters or digits"},
      {"40 characters", QString(40, QLatin1Char('a')), "not 1 to 16 letters or digits"},
      {"no plug-in channel", QStringLiteral("nochannel"), "Cannot open NamedMutex"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const end_to_end::ProgramRun run =
        sandbox_.Run({QStringLiteral("-server:") + c.server, QStringLiteral("-clientpid:%1").arg(getpid())});
    EXPECT_TRUE(run.finished) << run.Describe();
    EXPECT_EQ(run.exitCode, 2) << run.Describe();
    EXPECT_TRUE(run.standardError.contains(QLatin1String(c.message))) << run.Describe();
  }
  // The runs had the default prefix; nothing of theirs may be left.
  EXPECT_TRUE(ListSegments(LinkStem("nochannel")).empty());
}

}  // namespace
