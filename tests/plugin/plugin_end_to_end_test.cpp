// The shared object as a host loads it, with the build's own program as its
// engine: a copy of the plug-in in a folder of its own, "Velquor Daubery 4"
// beside it pointing at the program, the host's environment a private
// sandbox on the offscreen platform. Documents painted through the link
// must equal the same render made in this process; failures on the way and
// bad input must leave the document, and nothing of the run behind.
// The test process is a child subreaper: the engine, started with a double
// fork, becomes its child, so it is counted and reaped here.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/end_to_end_support.h"
#include "app/oil_preset_reference.h"
#include "filter/general_filter.h"
#include "host/remote/parameter_block_map.h"
#include "image/image_buffer.h"
#include "image/kw_result.h"
#include "ipc/ipc_names.h"
#include "masks/mask_layer_set.h"
#include "params/four_char_code.h"
#include "params/parameter_map.h"
#include "render/pipeline/final_rendering_job.h"
#include "render/pipeline/full_resolution_render.h"
#include "support/plugin_host/test_host.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Measured on the steady clock, so a change of the system time cannot stretch or shorten a bound.
int64_t MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The children of this process (the adopted engine among them), zombies included.
std::vector<pid_t> Children() {
  std::vector<pid_t> children;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return children;
  const pid_t self = getpid();
  while (dirent* entry = readdir(proc)) {
    // Entries that are not numbers, such as "self" or "..", give 0 and are skipped.
    const pid_t pid = pid_t(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    // A process can end between the directory read and this open. The text is then empty, no
    // parenthesis is found and the entry is passed over.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 1));
    char state = 0;
    pid_t parent = 0;
    if (rest >> state >> parent && parent == self) children.push_back(pid);
  }
  closedir(proc);
  return children;
}

// The bounds are the release build's; under the sanitizers the engine starts,
// renders and checks its leaks at exit several times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSlowdown = 4;
#else
constexpr int kSlowdown = 1;
#endif
// Scales a time limit that was chosen for the release build.
constexpr int64_t Bound(int64_t ms) { return ms * kSlowdown; }

// Reaps what has ended; true once no child and no segment of the link's
// prefix is left, false when some are still there at the bound.
bool NothingLeftWithin(int boundMs, std::string* what = nullptr) {
  // The bound is scaled here, so callers pass the plain release figure.
  boundMs = int(Bound(boundMs));
  const Clock::time_point start = Clock::now();
  for (;;) {
    // Takes the exit status of any child that has ended. A test that needs a status of its own
    // must wait for that process before calling this. The loop stops on 0, when children are still
    // running, and on -1, when there are none.
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    const std::vector<pid_t> children = Children();
    const std::vector<std::string> segments = ListSegments(LinkPrefix() + "-");
    if (children.empty() && segments.empty()) return true;
    // Tested after the check above, so even a bound of 0 looks at least once.
    if (MsSince(start) > boundMs) {
      if (what) {
        std::ostringstream s;
        s << children.size() << " processes (";
        for (pid_t pid : children) s << pid << ' ';
        s << "), " << segments.size() << " segments (" << (segments.empty() ? "" : segments.front()) << ")";
        *what = s.str();
      }
      return false;
    }
    usleep(10000);
  }
}

// Counts the entries of the descriptor directory. The figure includes "." and ".." and the
// descriptor opened for the listing itself, so it is good for comparing two moments and not as an
// exact count.
int OpenDescriptors() {
  int n = 0;
  if (DIR* fds = opendir("/proc/self/fd")) {
    while (readdir(fds) != nullptr) ++n;
    closedir(fds);
  }
  return n;
}

// A soft elliptic selection: full inside 80% of the radii, none outside them.
uint8_t EllipseSelection(int x, int y, int width, int height) {
  // Distances are measured from pixel centres, hence the 0.5, and are 1 at radii of 40% of the
  // width and height.
  const double dx = (x + 0.5 - width / 2.0) / (width * 0.4);
  const double dy = (y + 0.5 - height / 2.0) / (height * 0.4);
  const double d = std::sqrt(dx * dx + dy * dy);
  // Between 0.8 and 1 the value falls linearly: at 0.95 the share is 0.05 / 0.2 = 0.25, which
  // rounds to 64.
  const double share = d <= 0.8 ? 1.0 : d >= 1.0 ? 0.0 : (1.0 - d) / 0.2;
  return uint8_t(std::lround(share * 255.0));
}

struct DocumentCase {
  // Also turned into the name of the parameterised test, so two listed cases must still differ
  // once everything but letters and digits is dropped.
  const char* what;
  int width;
  int height;
  int bytesPerSample;
  bool transparency;
  enum Selection { kNone, kEllipse, kOnePixel } selection;
};

// GoogleTest finds this by its name and uses it to print the parameter in place of raw bytes.
void PrintTo(const DocumentCase& c, std::ostream* out) { *out << c.what; }

TestDocument MakeDocument(const DocumentCase& c) {
  TestDocument document(c.width, c.height, c.bytesPerSample, c.transparency, c.selection != DocumentCase::kNone);
  document.FillPattern(7);
  if (c.selection == DocumentCase::kEllipse) {
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) document.SetSelection(x, y, EllipseSelection(x, y, c.width, c.height));
  } else if (c.selection == DocumentCase::kOnePixel) {
    // Everything is deselected first, so that exactly one pixel is left selected.
    document.FillSelection(0);
    document.SetSelection(c.width / 2, c.height / 2, 255);
  }
  const bool selected = c.selection != DocumentCase::kNone;
  // The filter case has to agree with the transparency and the selection the document was built
  // with.
  document.filterCase = c.transparency ? (selected ? kDauberyCaseEditableTransparencyWithSelection
                                                   : kDauberyCaseEditableTransparencyNoSelection)
                                       : (selected ? kDauberyCaseFlatImageWithSelection : kDauberyCaseFlatImageNoSelection);
  return document;
}

// The host's 8-bit selection value as the engine's mask holds it.
uint16_t MaskSample(uint8_t v, int bytesPerSample) {
  // In 16 bits full selection is 32768 and not 65535: 255 gives 32768, 128 gives 16448 and 0 stays
  // 0. The 8-bit value is used unchanged.
  return bytesPerSample == 2 ? uint16_t((uint32_t(v) * 32768u + 128u) / 255u) : v;
}

void PutSample(unsigned char* at, int bytesPerSample, uint16_t value) {
  // Copied as bytes, so the address needs no alignment for a 16-bit access.
  if (bytesPerSample == 2) std::memcpy(at, &value, 2);
  else *at = static_cast<unsigned char>(value);
}

uint16_t GetSample(const unsigned char* at, int bytesPerSample) {
  if (bytesPerSample == 1) return *at;
  uint16_t value;
  std::memcpy(&value, at, 2);
  return value;
}

// The render asks for the selection through a plain function pointer, which can carry no state, so
// the answer waits here.
bool gSelectionForRender = false;
bool SelectionForRender() { return gSelectionForRender; }

// The document's pixels, its selection as a mask, the parameters and the
// engine's image seed rendered in this process; null when the render failed.
std::shared_ptr<KWImageBuffer> RenderInProcess(const TestDocument& document, const ParameterMap& parameters) {
  const int bps = document.BytesPerSample();
  const int planes = document.Planes();
  const Rect bounds = document.Bounds();
  FinalRenderingJob job;
  job.filter = CreateFilter(0);
  job.parameters = parameters;
  job.pixelFormat = document.HasTransparency() ? PixelFormat::RGBA() : PixelFormat::RGB();
  // The filter, the mask and the image all cover the whole document.
  job.filterRect = job.maskRect = job.imageRect = bounds;
  // The results are compared sample for sample, so this must be the seed the engine uses; another
  // one could give a different painting.
  job.imageSeed = 10075;
  job.dropPipelineData = true;
  job.sourceBuffer = std::make_shared<KWImageBuffer>(bounds, bps, planes);
  for (int y = 0; y < document.Height(); ++y)
    for (int x = 0; x < document.Width(); ++x)
      for (int c = 0; c < planes; ++c)
        PutSample(job.sourceBuffer->ByteAddress(x, y) + c * bps, bps, document.Sample(x, y, c));
  if (document.HasSelection()) {
    auto mask = std::make_shared<KWImageBuffer>(bounds, bps, 1);
    for (int y = 0; y < document.Height(); ++y)
      for (int x = 0; x < document.Width(); ++x)
        PutSample(mask->ByteAddress(x, y), bps, MaskSample(document.Selection(x, y), bps));
    // Nothing is scaled here, so one buffer serves as both masks.
    job.maskBuffer = job.scaledMaskBuffer = mask;
  }
  job.destinationBuffer = std::make_shared<KWImageBuffer>(bounds, bps, planes);
  gSelectionForRender = document.HasSelection();
  // Installed for this render only and cleared right after it, so that later code does not see
  // this document's selection.
  HostHasSelectionFunction = &SelectionForRender;
  const KWResult result = RenderFullResolution(job);
  HostHasSelectionFunction = nullptr;
  return result == KWResult::kDone ? job.destinationBuffer : nullptr;
}

// The first result of a run that is not 0 (start, continue, finish).
int16_t Outcome(const TestHost::Run& run) {
  if (run.start != 0) return run.start;
  for (int16_t r : run.continues)
    if (r != 0) return r;
  return run.finish;
}

// For failure messages: the results and what the plug-in called.
std::string Describe(const TestHost::Run& run, const TestHost& host) {
  std::ostringstream s;
  s << "start " << run.start << ", continues";
  for (int16_t r : run.continues) s << ' ' << r;
  s << ", finish " << run.finish << "; calls:";
  int shown = 0;
  bool continuing = false;
  for (const std::string& call : host.Calls()) {
    // Calls before the first "entry 4" are left out; from there on everything else stays in view.
    continuing = continuing || call == "entry 4";
    // The counter comes last in the condition, so suite calls do not use up the 40 lines.
    if (continuing && call.rfind("acquire", 0) != 0 && call.rfind("release", 0) != 0 && ++shown <= 40)
      s << "\n  " << call;
  }
  return s.str();
}

class PluginEndToEndTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The in-process render waits on an event loop.
    static int argc = 1;
    // The application object keeps references to argc and argv, so they must live as long as it
    // does, hence static.
    static char name[] = "plugin_end_to_end_tests";
    static char* argv[] = {name, nullptr};
    // Made once and never deleted, because all the tests of the process share it.
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }

  void SetUp() override {
    ASSERT_TRUE(sandbox_.IsValid() && folder_.isValid());
    // Must be set before any engine starts: an orphaned process goes to the subreaper that exists
    // when its parent ends.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    // Copied as strings, since the environment is emptied further down.
    for (char** e = environ; *e != nullptr; ++e) savedEnvironment_.push_back(*e);
    static int run = 0;
    // The process id and a running number give every test its own segment names, so tests cannot
    // count each other's segments.
    prefix_ = "pe" + std::to_string(getpid()) + "n" + std::to_string(++run);
    // Pids come round again: what a killed earlier run of this pid left is not ours.
    for (const std::string& name : ListSegments(prefix_ + "-")) shm_unlink(("/" + name).c_str());
    QProcessEnvironment environment = sandbox_.OffscreenEnvironment();
    environment.insert(QStringLiteral("DAUBERY_IPC_PREFIX"), QString::fromStdString(prefix_));
    // The plug-in starts its engine with the host's own environment.
    clearenv();
    for (const QString& key : environment.keys())
      setenv(key.toLocal8Bit().constData(), environment.value(key).toLocal8Bit().constData(), 1);
    plugin_ = folder_.filePath(QStringLiteral("VelquorDaubery4Filter.so")).toStdString();
    ASSERT_TRUE(QFile::copy(QStringLiteral(DAUBERY_PLUGIN_LIBRARY), QString::fromStdString(plugin_)));
    ASSERT_EQ(symlink(DAUBERY_EXECUTABLE, folder_.filePath(QStringLiteral("Velquor Daubery 4")).toLocal8Bit().constData()),
              0);
  }

  void TearDown() override {
    std::string what;
    // Normally the test has already waited for everything to go, so a single look is enough. What
    // a failed test left is killed and removed here, so that it cannot spoil the next one.
    if (!NothingLeftWithin(0, &what)) {
      for (pid_t pid : Children()) kill(pid, SIGKILL);
      NothingLeftWithin(2000);
      // Segments are unlinked after the processes are killed, so none of them can make new ones.
      for (const std::string& name : ListSegments(LinkPrefix() + "-")) shm_unlink(("/" + name).c_str());
    }
    clearenv();
    for (const std::string& entry : savedEnvironment_) {
      // Only the first equals sign separates name from value; a value may contain others.
      const size_t eq = entry.find('=');
      if (eq != std::string::npos) setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
  }

  // A host for the document with the plug-in loaded, silent, with the preset.
  std::unique_ptr<TestHost> LoadedHost(const TestDocument& document) {
    auto host = std::make_unique<TestHost>(document);
    std::string error;
    // An EXPECT, because the ASSERT macros cannot be used in a function that returns a value. The
    // host is returned even when loading failed.
    EXPECT_TRUE(host->Load(plugin_, &error)) << error;
    host->SetDescriptor(0, {}, false);
    host->SetStoredParameters(OilPresetReference());
    return host;
  }

  // "Velquor Daubery 4" beside the plug-in names `target` instead (none when empty).
  void PointEngineAt(const std::string& target) {
    const std::string link = folder_.filePath(QStringLiteral("Velquor Daubery 4")).toStdString();
    // symlink does not replace an existing name, so the old link goes first.
    unlink(link.c_str());
    if (!target.empty()) {
      ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    }
  }

  std::string Folder() const { return folder_.path().toStdString(); }

  // Supplies the environment that the plug-in, and through it the engine, sees during a test.
  end_to_end::ProgramSandbox sandbox_;
  QTemporaryDir folder_;
  std::string prefix_;
  std::string plugin_;
  // The "NAME=value" strings found at SetUp, put back by TearDown.
  std::vector<std::string> savedEnvironment_;
};

// Painted through the real engine.

class PaintedDocument : public PluginEndToEndTest, public ::testing::WithParamInterface<DocumentCase> {};

// Runs the whole filter through the loaded plug-in, decodes the parameters it stored and renders
// the untouched original with them in this process. The two results are then compared plane by
// plane.
TEST_P(PaintedDocument, EqualsTheInProcessRenderAndLeavesNothingBehind) {
  const DocumentCase c = GetParam();
  const TestDocument original = MakeDocument(c);
  const std::unique_ptr<TestHost> host = LoadedHost(original);
  ASSERT_TRUE(host->Loaded());
  const TestHost::Run run = host->RunFilter();
  EXPECT_EQ(run.start, 0);
  // The render must have gone through at least one continue call, or the loop below would check
  // nothing.
  ASSERT_FALSE(run.continues.empty());
  for (int16_t r : run.continues) EXPECT_EQ(r, 0);
  EXPECT_EQ(run.finish, 0);
  ASSERT_TRUE(run.committed);
  for (const std::string& message : host->Messages()) ADD_FAILURE() << message;

  // The recorded step names the preset and holds every plain parameter.
  std::vector<DescriptorValue> step;
  ASSERT_TRUE(host->RecordedStep(step));
  std::set<int32_t> recorded;
  for (const DescriptorValue& v : step) recorded.insert(v.key);
  for (int32_t key : {HostCode("SEna"), HostCode("SEca"), HostCode("SEmo"), HostCode("SEus")})
    EXPECT_EQ(recorded.count(key), 1u) << FourCCToText(key).c_str();
  // Read after the run, so the reference render works with the parameters the plug-in left behind
  // and not with the preset as it was loaded.
  const std::vector<uint8_t> stored = host->StoredParameters();
  ASSERT_FALSE(stored.empty());
  ParameterMap parameters;
  ASSERT_TRUE(DecodeParameterBlock(stored.data(), stored.size(), parameters));
  int plain = 0;
  for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
    const QVariant::Type type = it.value().type();
    // Only whole numbers, floating-point numbers and flags count as plain. Parameters of other
    // types are not required in the step.
    if (type != QVariant::Int && type != QVariant::Double && type != QVariant::Bool) continue;
    ++plain;
    EXPECT_EQ(recorded.count(it.key()), 1u) << FourCCToText(it.key()).c_str();
  }
  // Without this, a block with no plain parameters would pass the loop unnoticed.
  EXPECT_GT(plain, 0);

  // Sample for sample the render of this process, and the original wherever
  // the selection is 0.
  const std::shared_ptr<KWImageBuffer> expected = RenderInProcess(original, parameters);
  ASSERT_TRUE(expected);
  const TestDocument& painted = host->Document();
  const int bps = original.BytesPerSample();
  int different = 0, unselectedChanged = 0, changed = 0;
  for (int y = 0; y < original.Height(); ++y)
    for (int x = 0; x < original.Width(); ++x)
      for (int p = 0; p < original.Planes(); ++p) {
        const uint16_t out = painted.Sample(x, y, p);
        const uint16_t reference = GetSample(expected->ByteAddress(x, y) + p * bps, bps);
        // All mismatches are counted but only the first three are printed, which keeps a wholly
        // different painting readable.
        if (out != reference && different++ < 3)
          ADD_FAILURE() << x << "," << y << " plane " << p << ": " << out << " against " << reference;
        const bool same = out == original.Sample(x, y, p);
        changed += !same;
        // Only pixels whose selection is exactly 0 are held to the original; partly selected ones
        // may change.
        if (original.HasSelection() && original.Selection(x, y) == 0 && !same) ++unselectedChanged;
      }
  EXPECT_EQ(different, 0);
  EXPECT_EQ(unselectedChanged, 0);
  // Guards against a run in which both renders did nothing and so agree.
  EXPECT_GT(changed, 0);

  std::string left;
  EXPECT_TRUE(NothingLeftWithin(6000, &left)) << left;
}

INSTANTIATE_TEST_SUITE_P(
    Documents, PaintedDocument,
    ::testing::Values(DocumentCase{"8-bit", 1200, 900, 1, false, DocumentCase::kNone},
                      DocumentCase{"8-bit in a soft elliptic selection", 1200, 900, 1, false, DocumentCase::kEllipse},
                      DocumentCase{"16-bit", 1200, 900, 2, false, DocumentCase::kNone},
                      DocumentCase{"16-bit in a soft elliptic selection", 1200, 900, 2, false, DocumentCase::kEllipse},
                      DocumentCase{"8-bit layer with transparency", 1200, 900, 1, true, DocumentCase::kNone},
                      DocumentCase{"1 x 1", 1, 1, 1, false, DocumentCase::kNone},
                      DocumentCase{"a one-pixel selection", 64, 48, 1, false, DocumentCase::kOnePixel}),
    [](const ::testing::TestParamInfo<DocumentCase>& info) {
      std::string name;
      // Test names may not hold spaces or hyphens, so "1 x 1" becomes "1x1".
      for (const char* c = info.param.what; *c != '\0'; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      return name;
    });

// Failures while the engine renders.

TEST_F(PluginEndToEndTest, FailuresDuringTheRenderLeaveTheDocumentAndNothingBehind) {
  enum class Fault { kKillEngine, kCancel, kAdvanceCancelled, kAdvanceFailed };
  struct Case {
    const char* what;
    Fault fault;
    // The first nonzero result expected from the run: 1 for a cancel, -1 for a failure.
    int16_t outcome;
  };
  const Case cases[] = {
      {"the engine killed at the first output block", Fault::kKillEngine, -1},
      {"a cancel after the first output block", Fault::kCancel, 1},
      {"advance state answering -128 at the first tile", Fault::kAdvanceCancelled, 1},
      {"advance state answering -1 at the first tile", Fault::kAdvanceFailed, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TestDocument original = MakeDocument({"", 1200, 900, 1, false, DocumentCase::kNone});
    const std::unique_ptr<TestHost> host = LoadedHost(original);
    TestHost* const h = host.get();
    // Makes each fault strike once; after it the hook answers 0 and the plug-in meets an ordinary
    // host again.
    bool done = false;
    Clock::time_point killedAt;
    h->SetAdvanceHook([&, h](int, const Rect& in, const Rect& out) -> int16_t {
      if (done) return 0;
      switch (c.fault) {
        case Fault::kKillEngine:
          // An empty output rectangle means that no finished block is being delivered yet, so the
          // fault waits.
          if (out.IsEmpty()) return 0;
          // The engine has been adopted by this process, so it is found among the children without
          // knowing its id.
          for (pid_t pid : Children()) kill(pid, SIGKILL);
          killedAt = Clock::now();
          done = true;
          // The host itself reports success here, so the failure can only come from the lost
          // engine.
          return 0;
        case Fault::kCancel:
          if (out.IsEmpty()) return 0;
          // Counted from the calls made so far, so the very next abort query is the one that
          // reports a cancel.
          h->InjectAbort(h->AbortCalls() + 1);
          done = true;
          return 0;
        case Fault::kAdvanceCancelled:
        case Fault::kAdvanceFailed:
          // These two faults wait for the first request that asks for source pixels.
          if (in.IsEmpty()) return 0;
          done = true;
          return c.fault == Fault::kAdvanceCancelled ? -128 : -1;
      }
      return 0;
    });
    const TestHost::Run run = h->RunFilter();
    const Clock::time_point ended = Clock::now();
    // Without this, a fault that never struck could be mistaken for a result of the plug-in.
    EXPECT_TRUE(done);
    EXPECT_EQ(run.start, 0);
    EXPECT_EQ(Outcome(run), c.outcome) << Describe(run, *h);
    EXPECT_FALSE(run.committed);
    // Compares the whole document, so a block already delivered must not remain in it.
    EXPECT_TRUE(h->Document() == original);
    if (c.fault == Fault::kKillEngine) {
      // Timed from the kill and not from the start of the run, so it bounds how long the loss of
      // the engine takes to end the call.
      EXPECT_LE(std::chrono::duration_cast<std::chrono::milliseconds>(ended - killedAt).count(), Bound(3000));
      ASSERT_FALSE(run.continues.empty());
      EXPECT_EQ(run.continues.back(), -1);
      // Finish repeats the failure of the last continue instead of reporting success.
      EXPECT_EQ(run.finish, -1);
    }
    std::string left;
    // A killed engine has no shutdown of its own to do, so it gets far less time than one that
    // must notice the end and exit.
    EXPECT_TRUE(NothingLeftWithin(c.fault == Fault::kKillEngine ? 500 : 6000, &left)) << left;
  }
}

TEST_F(PluginEndToEndTest, AKilledHostEndsItsEngineWithTheLostPluginText) {
  const std::string parameters = Folder() + "/parameters";
  {
    // The stream is a temporary, so the file is written out and closed before the fork below.
    const std::vector<uint8_t> block = OilPresetReference();
    std::ofstream(parameters, std::ios::binary).write(reinterpret_cast<const char*>(block.data()),
                                                      std::streamsize(block.size()));
  }
  const std::string output = Folder() + "/testhost.out";
  const pid_t testhost = fork();
  ASSERT_GE(testhost, 0);
  if (testhost == 0) {
    // Output goes to a file because it outlives the killed host: the engine inherits these
    // descriptors and can still write its last message there.
    const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    execl(DAUBERY_TESTHOST, DAUBERY_TESTHOST, plugin_.c_str(), "--size", "1200x900", "--silent", "--parameters",
          parameters.c_str(), static_cast<char*>(nullptr));
    // Reached only when the program could not be started. _exit keeps the child from running the
    // test process's exit handlers and flushing its buffers a second time.
    _exit(127);
  }
  // The render runs once the engine has made a pixel buffer of its own.
  const Clock::time_point start = Clock::now();
  bool rendering = false;
  while (!rendering && MsSince(start) < 60000) {
    // Segments of the link itself and of the colour blocks exist without a render, so their names
    // are left out of the search.
    for (const std::string& name : ListSegments(LinkPrefix() + "-"))
      if (name.find("kwipc") == std::string::npos && name.find("CCInBuffer") == std::string::npos &&
          name.find("CCOutBuffer") == std::string::npos)
        rendering = true;
    if (!rendering) usleep(5000);
  }
  // Killing the host before the render has begun would test a different situation.
  ASSERT_TRUE(rendering);
  kill(testhost, SIGKILL);
  int status = 0;
  // The host is reaped by its id here, before the wait below, which collects any child, could take
  // its status.
  ASSERT_EQ(waitpid(testhost, &status, 0), testhost);
  std::string left;
  EXPECT_TRUE(NothingLeftWithin(4000, &left)) << left;
  // Read only after the engine has gone, so its message is complete.
  std::ifstream in(output);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("An unexpected error has occurred.  The filter will now exit."), std::string::npos)
      << text.str();
}

TEST_F(PluginEndToEndTest, UnloadingDuringACallEndsTheEngineAndLeavesNoSegment) {
  const TestDocument original = MakeDocument({"", 64, 48, 1, false, DocumentCase::kNone});
  std::unique_ptr<TestHost> host = LoadedHost(original);
  host->Call(kDauberySelectorParameters);
  ASSERT_EQ(host->Call(kDauberySelectorPrepare), 0);
  ASSERT_EQ(host->Call(kDauberySelectorStart), 0);
  // Exactly one child shows that the start call really brought up an engine, so its later absence
  // means something.
  ASSERT_EQ(Children().size(), 1u);
  // The host unloads the library with the call still open: the engine finds
  // its plug-in's channel gone.
  host.reset();
  std::string left;
  EXPECT_TRUE(NothingLeftWithin(6000, &left)) << left;
}

TEST_F(PluginEndToEndTest, TenCallsInOneHostGrowNeitherDescriptorsNorSegments) {
  const TestDocument original = MakeDocument({"", 64, 48, 1, false, DocumentCase::kNone});
  const std::unique_ptr<TestHost> host = LoadedHost(original);
  int afterFirst = 0;
  for (int call = 1; call <= 10; ++call) {
    SCOPED_TRACE(call);
    // A run stores parameters of its own, so the preset is put back to give all ten calls the same
    // input.
    host->SetStoredParameters(OilPresetReference());
    const TestHost::Run run = host->RunFilter();
    EXPECT_TRUE(run.committed);
    std::string left;
    EXPECT_TRUE(NothingLeftWithin(6000, &left)) << left;
    // The baseline is taken after the first call, so descriptors that stay open from the first use
    // on are not counted as growth.
    if (call == 1) afterFirst = OpenDescriptors();
  }
  EXPECT_LE(OpenDescriptors(), afterFirst);
}

// Bad input.

TEST_F(PluginEndToEndTest, BadInputFailsCleanlyOrIsIgnored) {
  enum class Input { kFloatDocument, kDirectoryServerPath, kEngineExitingAtStart };
  struct Case {
    const char* what;
    Input input;
    int16_t outcome;
  };
  const Case cases[] = {
      {"a 32-bit float document", Input::kFloatDocument, -1},
      {"a ServerPath naming a directory, before one naming the engine", Input::kDirectoryServerPath, 0},
      {"an engine that exits with code 3 at start", Input::kEngineExitingAtStart, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Earlier cases remove this link or point it elsewhere, so each case starts with a working
    // engine.
    PointEngineAt(DAUBERY_EXECUTABLE);
    const TestDocument original = MakeDocument({"", 64, 48, 1, false, DocumentCase::kNone});
    const std::unique_ptr<TestHost> host = LoadedHost(original);
    switch (c.input) {
      case Input::kFloatDocument:
        // Only the record handed to the plug-in claims 32 bits; the document behind it stays 8-bit
        // and can be compared afterwards.
        host->Record().depth = 32;
        break;
      case Input::kDirectoryServerPath: {
        // The system's file is read first: its directory must be passed over.
        PointEngineAt("");
        // The link beside the plug-in is gone, so the engine can only come from the ServerPath
        // settings written here. The system file names a folder, the user's file the program.
        const std::string system = Folder() + "/etc";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(system + "/Velquor")));
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(std::string(getenv("XDG_CONFIG_HOME")) + "/Velquor")));
        setenv("XDG_CONFIG_DIRS", system.c_str(), 1);
        std::ofstream(system + "/Velquor/Daubery 4.conf") << "[General]\nServerPath=" << Folder() << "\n";
        std::ofstream(std::string(getenv("XDG_CONFIG_HOME")) + "/Velquor/Daubery 4.conf")
            << "[General]\nServerPath=" << DAUBERY_EXECUTABLE << "\n";
        break;
      }
      case Input::kEngineExitingAtStart: {
        const std::string script = Folder() + "/exits.sh";
        // The temporary stream closes the script at the end of this statement. It must be closed
        // before it is run, since Linux refuses to execute a file still open for writing.
        std::ofstream(script) << "#!/bin/sh\nexit 3\n";
        chmod(script.c_str(), 0755);
        PointEngineAt(script);
        break;
      }
    }
    const Clock::time_point start = Clock::now();
    const TestHost::Run run = host->RunFilter();
    const int64_t took = MsSince(start);
    EXPECT_EQ(Outcome(run), c.outcome);
    if (c.outcome != 0) {
      EXPECT_FALSE(run.committed);
      EXPECT_TRUE(host->Document() == original);
    } else {
      EXPECT_TRUE(run.committed);
      // The run must really have painted, which shows that the second ServerPath was used.
      EXPECT_TRUE(host->Document() != original);
    }
    if (c.input == Input::kEngineExitingAtStart) {
      // An engine that ends at once has to be reported soon, without a long wait for a connection.
      EXPECT_LE(took, Bound(2500));
    }
    // Cleared on every round, so the folder of the second case does not reach the third.
    unsetenv("XDG_CONFIG_DIRS");
    std::string left;
    EXPECT_TRUE(NothingLeftWithin(6000, &left)) << left;
  }
}

}  // namespace
