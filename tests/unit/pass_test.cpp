// The reload pass on an in-memory folder with a game of the test's own: which files each step
// tests, what became of each, each step's outcome, what the cause and mode change, and how hook
// records see a pass, each on its own and in list order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "fake_game.h"
#include "game/datapaths.h"
#include "game/redirect.h"
#include "memory_host.h"
#include "reload/steps.h"

namespace {

// A step's message is made from a text alone: no pointer, null or not, becomes one, so no outcome
// a step can produce is told with a null message.
static_assert(std::is_constructible_v<StepMessage, const char (&)[7]>);
static_assert(!std::is_constructible_v<StepMessage, const char*>);
static_assert(!std::is_constructible_v<StepMessage, std::nullptr_t>);

const char* fateName(FileFate fate) {
    switch (fate) {
    case FileFate::absent:
        return "absent";
    case FileFate::unreadable:
        return "unreadable";
    case FileFate::refused:
        return "refused";
    case FileFate::heldBack:
        return "heldBack";
    case FileFate::handedOver:
        return "handedOver";
    case FileFate::kept:
        return "kept";
    }
    return "?";
}

// The event that ends a pass: "ended" and the files handed over with new bytes.
std::string ended(FileMask newBytes) {
    std::string event = "ended ";
    event += std::to_string(newBytes);
    return event;
}

// A hook record that writes down every event it is told, as "name: event"; its check refuses the
// files named in `refuse`.
struct Recorder {
    std::string name;
    std::vector<std::string>* events;
    std::vector<std::string> refuse;
    bool readsBytes = true;

    void note(const std::string& event) const { events->push_back(name + ": " + event); }

    ReloadHooks hooks() {
        ReloadHooks h;
        h.user = this;
        h.readsBytes = readsBytes;
        h.passBegun = [](void* user, const ReloadPass&) { self(user).note("begun"); };
        h.checkFile = [](void* user, const ReloadPass&, FileHandOver& file) {
            const Recorder& r = self(user);
            r.note(std::string("check ") + file.file->shown +
                   (file.bytes != nullptr ? "=" + *file.bytes : ""));
            for (const std::string& refused : r.refuse) {
                if (refused == file.file->shown) {
                    file.refusal.reason = RefusalReason::notValidXml;
                    file.refusal.position = {2, 3};
                    return false;
                }
            }
            return true;
        };
        h.beforeCall = [](void* user, const ReloadPass&, StepHandOver& step) {
            self(user).note("before " + std::string(reloadSteps[step.step].name));
        };
        h.afterCall = [](void* user, const ReloadPass&, const StepHandOver& step, StepOutcome) {
            self(user).note("after " + std::string(reloadSteps[step.step].name));
        };
        h.fileTested = [](void* user, const ReloadPass&, const FileHandOver& file) {
            self(user).note(std::string("tested ") + file.file->shown + " " + fateName(file.fate) +
                            (file.refusal.reason != RefusalReason::none ? " (why known)" : ""));
        };
        h.stepDone = [](void* user, const ReloadPass&, std::size_t step) {
            self(user).note("done " + std::string(reloadSteps[step].name));
        };
        h.passEnded = [](void* user, const ReloadPass&, FileMask newBytes) {
            self(user).note(ended(newBytes));
        };
        return h;
    }
    static Recorder& self(void* user) { return *static_cast<Recorder*>(user); }
};

class Pass : public ::testing::Test {
  protected:
    void SetUp() override {
        context_.host = folder_.host();
        redirectDataPaths(gameAddresses);
    }

    // The fixture of most cases: some steps with every kind of file fate.
    void mixedFolder() {
        folder_.write("Glowmender/visualsettings.dat", "sky 1");
        folder_.write("Glowmender/clouds.xml", "<c/>");
        folder_.write("Glowmender/watertune.xml", "<w/>");
        folder_.hold("Glowmender/watertune.xml");
        folder_.write("Glowmender/timecycle/w_clear.xml", "<clear/>");
        folder_.write("Glowmender/timecycle/w_rain.xml", "<rain/>");
        folder_.write("Glowmender/lensflare_m.xml", "<m/>");
        folder_.write("Glowmender/lensflare_t.xml", "<t/>");
    }

    ReloadPass run(ReloadCause cause, StepMask steps = allSteps,
                   ReloadMode mode = ReloadMode::pluginFiles) {
        std::vector<ReloadHooks> hooks;
        for (Recorder& recorder : recorders_) {
            hooks.push_back(recorder.hooks());
        }
        for (const ReloadHooks& extra : extraHooks_) {
            hooks.push_back(extra);
        }
        return runReload(context_, cause, steps, mode, hooks);
    }

    std::vector<std::string> eventsOf(const std::string& name) const {
        std::vector<std::string> mine;
        for (const std::string& event : events_) {
            if (event.compare(0, name.size() + 2, name + ": ") == 0) {
                mine.push_back(event.substr(name.size() + 2));
            }
        }
        return mine;
    }

    MemoryHost folder_;
    FakeGame game_{folder_};
    PassContext context_;
    std::vector<std::string> events_;
    std::vector<Recorder> recorders_;
    std::vector<ReloadHooks> extraHooks_;
};

TEST_F(Pass, EveryFileFateAndStepOutcomeOfASavePass) {
    mixedFolder();
    game_.visualSettingsAnswer = false;
    recorders_.push_back({"check", &events_, {"timecycle\\w_clear.xml"}});
    const ReloadPass pass = run(ReloadCause::save);

    const StepOutcome expected[reloadStepCount] = {
        StepOutcome::loaderFailed, StepOutcome::unreadable, StepOutcome::ranOk,
        StepOutcome::absent,       StepOutcome::absent,     StepOutcome::ranOk,
        StepOutcome::absent,       StepOutcome::absent,
    };
    for (std::size_t step = 0; step < reloadStepCount; ++step) {
        EXPECT_EQ(pass.runs[step].outcome, expected[step]) << reloadSteps[step].name;
    }
    EXPECT_EQ(game_.calls, (std::vector<std::string>{
                               "visualSettings Glowmender/visualsettings.dat=sky 1",
                               "clouds Glowmender/clouds.xml=<c/>",
                               "timecycles Glowmender/timecycle/w_rain.xml=<rain/>",
                           }))
        << "the refused timecycle is left out of the redirection";
    EXPECT_EQ(folder_.feed,
              (std::vector<std::string>{
                  "~r~Error:~w~ An unknown error occurred while reloading visualsettings.dat",
                  "~g~Successfully~w~ reloaded clouds.xml",
                  "~g~Successfully~w~ reloaded timecycles",
              }))
        << "a save pass notes no unreadable file";

    const std::vector<std::string> tested = [&] {
        std::vector<std::string> lines;
        for (const std::string& event : eventsOf("check")) {
            if (event.rfind("tested ", 0) == 0) {
                lines.push_back(event.substr(7));
            }
        }
        return lines;
    }();
    ASSERT_EQ(tested.size(), 1 + 1 + 1 + 1 + 1 + 15 + 1 + 2u) << "lensflare_t is not tested";
    const std::vector<std::string> some(tested.begin(), tested.begin() + 7);
    EXPECT_EQ(some, (std::vector<std::string>{
                        "visualsettings.dat handedOver", // even though it failed
                        "watertune.xml unreadable",
                        "clouds.xml handedOver",
                        "vfxlightningsettings.xml absent",
                        "weather.xml absent",
                        "timecycle\\w_extrasunny.xml absent",
                        "timecycle\\w_clear.xml refused (why known)",
                    }));
    EXPECT_EQ(tested[11], "timecycle\\w_rain.xml handedOver");
    EXPECT_EQ(tested[tested.size() - 2], "lensflare_m.xml heldBack");
    EXPECT_EQ(tested.back(), "lensflare_f.xml absent");
    // The buffers and records name what the redirection wrote, and only the game's texts.
    EXPECT_STREQ(game_.clouds, cloudsFile);
    EXPECT_STREQ(game_.record(6), gameTimecyclePaths[6]);
}

TEST_F(Pass, HooksSeeEveryEventInListOrderAndARefusalStopsTheChecks) {
    folder_.write("Glowmender/clouds.xml", "<c/>");
    folder_.write("Glowmender/timecycle/w_clear.xml", "<clear/>");
    folder_.write("Glowmender/timecycle/w_rain.xml", "<rain/>");
    recorders_.push_back({"first", &events_, {"timecycle\\w_clear.xml"}});
    recorders_.push_back({"second", &events_, {}});
    run(ReloadCause::key, stepBit(cloudsStep) | stepBit(timecycleStep));

    const std::vector<std::string> first = eventsOf("first");
    const std::vector<std::string> second = eventsOf("second");
    // The same events in the same order, but the checks: the second check never sees the file
    // the first refused, and sees it refused afterwards all the same.
    auto withoutChecks = [](std::vector<std::string> events) {
        std::erase_if(events, [](const std::string& e) { return e.rfind("check ", 0) == 0; });
        return events;
    };
    EXPECT_EQ(withoutChecks(first), withoutChecks(second));
    EXPECT_EQ(second[0], "begun");
    EXPECT_EQ(second.back(), ended(fileBit(2) | fileBit(11)));
    const std::vector<std::string> checkedBySecond = [&] {
        std::vector<std::string> checks;
        for (const std::string& e : second) {
            if (e.rfind("check ", 0) == 0) {
                checks.push_back(e);
            }
        }
        return checks;
    }();
    EXPECT_EQ(checkedBySecond, (std::vector<std::string>{"check clouds.xml=<c/>",
                                                         "check timecycle\\w_rain.xml=<rain/>"}));
    const auto at = [&](const std::string& event) {
        return std::find(second.begin(), second.end(), event) - second.begin();
    };
    EXPECT_NE(std::find(second.begin(), second.end(),
                        "tested timecycle\\w_clear.xml refused (why known)"),
              second.end());
    // Each step in its order: checks, the call, the files' fates, done.
    EXPECT_LT(at("check clouds.xml=<c/>"), at("before clouds.xml"));
    EXPECT_LT(at("before clouds.xml"), at("after clouds.xml"));
    EXPECT_LT(at("after clouds.xml"), at("tested clouds.xml handedOver"));
    EXPECT_LT(at("tested clouds.xml handedOver"), at("done clouds.xml"));
    EXPECT_LT(at("done clouds.xml"), at("check timecycle\\w_rain.xml=<rain/>"));
    // Events interleave by hook within each callback: first, then second.
    const auto firstBegun = std::find(events_.begin(), events_.end(), "first: begun");
    EXPECT_EQ(*(firstBegun + 1), "second: begun");
}

TEST_F(Pass, NewBytesAreThoseTheGameWasNotLastHanded) {
    folder_.write("Glowmender/clouds.xml", "<c/>");
    folder_.write("Glowmender/watertune.xml", "<w/>");
    recorders_.push_back({"hook", &events_, {}});
    run(ReloadCause::key);
    EXPECT_EQ(eventsOf("hook").back(), ended(fileBit(1) | fileBit(2)));
    events_.clear();
    folder_.write("Glowmender/clouds.xml", "<c edited/>");
    run(ReloadCause::key);
    EXPECT_EQ(eventsOf("hook").back(), ended(fileBit(2)))
        << "the water tune was handed the same bytes again";
    events_.clear();
    run(ReloadCause::compare, allSteps, ReloadMode::gameFiles);
    run(ReloadCause::key);
    EXPECT_EQ(eventsOf("hook").back(), ended(fileBit(1) | fileBit(2)))
        << "after the game reloaded its own files, the plugin's are new to it again";
}

TEST_F(Pass, OnlyTheChosenStepsRun) {
    mixedFolder();
    recorders_.push_back({"hook", &events_, {}});
    const ReloadPass pass = run(ReloadCause::save, stepBit(cloudsStep) | stepBit(lensFlareStep));
    EXPECT_EQ(game_.calls, (std::vector<std::string>{"clouds Glowmender/clouds.xml=<c/>"}));
    EXPECT_EQ(pass.runs[visualSettingsStep].outcome, StepOutcome::notRun);
    std::vector<std::string> done;
    for (const std::string& event : eventsOf("hook")) {
        if (event.rfind("done ", 0) == 0) {
            done.push_back(event);
        }
    }
    EXPECT_EQ(done, (std::vector<std::string>{"done clouds.xml", "done lensflare data"}));
}

TEST_F(Pass, KeyPassesNoteUnreadableFilesOnce) {
    mixedFolder();
    run(ReloadCause::key);
    ASSERT_EQ(folder_.feed.size(), 4u);
    EXPECT_EQ(folder_.feed[1], "~y~Note:~w~ watertune.xml is in use by another program or cannot "
                               "be read; it was not reloaded");
}

TEST_F(Pass, BytesAreReadOnlyWhenAHookAsksAndNeverOfTheGamesOwnFiles) {
    mixedFolder();
    recorders_.push_back({"hook", &events_, {}, false});
    run(ReloadCause::key);
    EXPECT_EQ(folder_.reads, std::vector<std::string>{}) << "no hook asked for bytes";
    recorders_[0].readsBytes = true;
    run(ReloadCause::key);
    EXPECT_FALSE(folder_.reads.empty());
    folder_.reads.clear();
    folder_.feed.clear();
    events_.clear();
    game_.calls.clear();
    run(ReloadCause::compare, allSteps, ReloadMode::gameFiles);
    EXPECT_EQ(folder_.reads, std::vector<std::string>{});
    EXPECT_EQ(folder_.feed, std::vector<std::string>{}) << "no message in a pass over game files";
    for (const std::string& event : eventsOf("hook")) {
        EXPECT_NE(event.rfind("check ", 0), 0u) << "no check of the game's files: " << event;
    }
    EXPECT_EQ(game_.calls.back(), "timecycles") << "the records keep the game's own paths";
}

TEST_F(Pass, WeatherWithoutItsEntryHasNoGameTarget) {
    folder_.write("Glowmender/weather.xml", "<weather/>");
    gameAddresses.weatherPath = nullptr;
    const ReloadPass pass = run(ReloadCause::key);
    EXPECT_EQ(pass.runs[weatherStep].outcome, StepOutcome::noGameTarget);
    EXPECT_EQ(game_.calls, std::vector<std::string>{});
    EXPECT_EQ(folder_.feed,
              std::vector<std::string>{
                  "~r~Error:~w~ An unknown error occurred while reloading weather.xml"});
}

// A hook that points files at paths of its own around the call.
struct Pointer {
    const char* clouds = nullptr;
    const char* rain = nullptr;
    static void beforeCall(void* user, const ReloadPass&, StepHandOver& step) {
        const Pointer& self = *static_cast<Pointer*>(user);
        if (step.step == cloudsStep && self.clouds != nullptr) {
            step.files[0].readPath = self.clouds;
        }
        if (step.step == timecycleStep && self.rain != nullptr) {
            step.files[6].readPath = self.rain;
        }
    }
};

TEST_F(Pass, AHookPointsTheGameAtOtherPathsForTheCallOnly) {
    const std::string beforeBytes(game_.clouds, sizeof game_.clouds);
    folder_.write("Glowmender/clouds.xml", "<modder's/>");
    folder_.write("Glowmender/clouds.xm~", "<checked/>");
    folder_.write("Glowmender/timecycle/w_clear.xml", "<clear/>");
    folder_.write("Glowmender/timecycle/w_rain.xml", "<broken");
    folder_.write("Glowmender/timecycle/w_rain.xm~", "<rain/>");
    recorders_.push_back({"check", &events_, {"timecycle\\w_rain.xml"}});
    Pointer pointer{"Glowmender/clouds.xm~", "Glowmender/timecycle/w_rain.xm~"};
    ReloadHooks hooks;
    hooks.user = &pointer;
    hooks.beforeCall = Pointer::beforeCall;
    extraHooks_.push_back(hooks);
    run(ReloadCause::key, stepBit(cloudsStep) | stepBit(timecycleStep));
    EXPECT_EQ(game_.calls, (std::vector<std::string>{
                               "clouds Glowmender/clouds.xm~=<checked/>",
                               "timecycles Glowmender/timecycle/w_clear.xml=<clear/> "
                               "Glowmender/timecycle/w_rain.xm~=<rain/>",
                           }))
        << "a refused timecycle's record may name another file during the call";
    EXPECT_EQ(std::string(game_.clouds, sizeof game_.clouds), beforeBytes)
        << "the buffer holds its usual text again, nothing past it touched";
    EXPECT_STREQ(game_.record(6), gameTimecyclePaths[6]);
}

TEST_F(Pass, AReadPathLongerThanItsRoomIsNeverWritten) {
    const std::string beforeBytes(game_.clouds, sizeof game_.clouds);
    folder_.write("Glowmender/clouds.xml", "<c/>");
    // 22 characters: one more than the game's clouds buffer takes with its zero.
    Pointer pointer{"Glowmender/cloudsx.xml"};
    ASSERT_EQ(std::strlen(pointer.clouds), cloudsPathRoom);
    ReloadHooks hooks;
    hooks.user = &pointer;
    hooks.beforeCall = Pointer::beforeCall;
    extraHooks_.push_back(hooks);
    run(ReloadCause::key, stepBit(cloudsStep));
    EXPECT_EQ(game_.calls, (std::vector<std::string>{"clouds Glowmender/clouds.xml=<c/>"}));
    EXPECT_EQ(std::string(game_.clouds, sizeof game_.clouds), beforeBytes);
}

} // namespace
