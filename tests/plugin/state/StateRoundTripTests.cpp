/*
 * Restores a saved state into a fresh processor and checks that parameters, names, the same-source
 * partner, the session group, the learned fingerprint and statistics, and bleed profiles come
 * back, and that saving again gives the same bytes. richState builds the source: parameters set, a
 * links document loaded, a kick learned and a name typed. Tests then edit its document and reload
 * it to cover old versions, short blocks, too many profiles and instance pairing. Several clear
 * the shared registry after building the source, so the target restores with no other instance
 * present.
 */
#include "StateTestSupport.h"

using namespace statetest;

namespace
{
/** Non-default values for every parameter (normalised), so a parameter that is not restored
    shows. "CALIBRATE" stays off: a restored learning must not start a new one. */
const std::pair<const char*, float> everyParameter[] = {
    { "SENS", 0.37f },
    { "RANGE", 0.2f },
    { "SUSTAIN", 0.61f },
    { "ATTACK", 0.45f },
    { "BOOST_FREQ", 0.3f },
    { "CUT_FREQ", 0.7f },
    { "RES_GAIN", 0.8f },
    { "RES_MODE", 1.0f },
    { "MODE", 0.0f },
    { "BYPASS", 0.0f },
    { "CONTEXT", 0.0f },
    { "GHOST_MODE", 0.0f },
    { "REJ_LOW", 1.0f },
    { "REJ_MID", 1.0f },
    { "REJ_HIGH", 1.0f },
    { "LISTEN", 0.5f },
    { "SC_SRC", 1.0f },
    { "LINK", 1.0f },
    { "STICK_TYPE", 0.75f },
    { "BEATER_TYPE", 1.0f },
    { "WIRE_TYPE", 0.0f },
    { "LF_TIGHT", 0.25f },
    { "SNARE_POS", 1.0f },
    { "SUSTAIN_TEST", 0.0f },
    { "OUT_HPF_FREQ", 0.4f },
    { "OUT_HPF_SLOPE", 0.5f },
    { "OUT_LPF_FREQ", 0.8f },
    { "OUT_LPF_SLOPE", 0.75f },
};

/** A document that carries a partner, a group and three profiles waiting for their sources. */
juce::MemoryBlock linksDocument (HoopvaneAudioProcessor& p)
{
    // Starts from a real save so the document has every other part, then adds links that only a
    // restore can set.
    const auto doc = document (save (p));
    doc->setAttribute ("sameSourcePartner", "Kick Out");
    doc->setAttribute ("sessionGroupID", 1234);
    auto* profiles = doc->getChildByName ("BleedProfiles");
    for (int i = 0; i < 3; ++i)
    {
        hoopvane::BleedProfileData data;
        // Each profile gets a different band, mode, ratio and delay, so a mix-up in their order
        // changes the resaved bytes.
        data.bandShape[(size_t) i] = 0.5;
        data.updateCount = 20 + i;
        data.sourceMode = i;
        data.ratioMean = 0.25 * (i + 1);
        data.ratioM2 = 0.01;
        data.ratioCount = 12;
        data.delaySamples = 200 + i;
        data.delayLearned = true;
        auto* bp = profiles->createNewChildElement ("BP");
        bp->setAttribute ("name", "Source " + juce::String (i));
        bp->setAttribute ("mode", i);
        // Written with the same encoder the plug-in uses, so each block passes the decode checks.
        bp->setAttribute ("data", hoopvane::state::encodeProfile (data));
    }
    return blobOf (*doc);
}

/** A learned kick with every parameter changed, a typed name, a partner, a group and profiles. */
juce::MemoryBlock richState()
{
    HoopvaneAudioProcessor source;
    for (const auto& [id, value] : everyParameter)
        setParameter (source, id, value);
    source.prepareToPlay (48000.0, 256);
    // The links document is saved from this processor after the parameters were set, so loading it
    // keeps them.
    load (source, linksDocument (source));
    learnDrum (source, 48000.0, 60.0f);
    EXPECT_TRUE (source.getEngine().getLearning().isLearned());
    source.renameByUser ("Kick In");
    return save (source);
}

// One host order and sample rate for the parameterised round trip; both rates differ from the 48
// kHz the source learned at.
struct RoundTripCase
{
    bool restoreBeforePreparation;
    double sampleRate;
};

// Lets the test framework print a case readably in failure messages.
void PrintTo (const RoundTripCase& c, std::ostream* os)
{
    *os << (c.restoreBeforePreparation ? "restore, prepare " : "prepare, restore ") << c.sampleRate;
}

class StateRoundTrip : public StateTest, public ::testing::WithParamInterface<RoundTripCase>
{
};
} // namespace

// A second processor reloads the first one's state, in either host order and at another rate:
// it holds everything the first one held, and saves exactly the same bytes.
TEST_P (StateRoundTrip, SecondProcessorHoldsAndSavesExactlyWhatWasSaved)
{
    const auto saved = richState();
    const auto savedDoc = document (saved);
    hoopvane::SharedInstanceRegistry::get().resetForTests(); // the source is gone, as after a reload

    HoopvaneAudioProcessor target;
    // Hosts may restore before or after preparing; both orders must end in the same state.
    if (GetParam().restoreBeforePreparation)
    {
        load (target, saved);
        target.prepareToPlay (GetParam().sampleRate, 256);
    }
    else
    {
        target.prepareToPlay (GetParam().sampleRate, 256);
        load (target, saved);
    }
    ASSERT_TRUE (processNoiseIsFinite (target));

    for (const auto& [id, value] : everyParameter)
    {
        auto* parameter = target.getParameterState().getParameter (id);
        // The expected value is the set one passed through the parameter's own conversion both
        // ways, so a parameter that snaps to steps or to its range is compared with the value it
        // can actually hold.
        EXPECT_EQ (parameter->getValue(), parameter->convertTo0to1 (parameter->convertFrom0to1 (value))) << id;
    }
    EXPECT_EQ (target.getInstanceName(), "Kick In");
    EXPECT_EQ (target.getSameSourcePartner(), "Kick Out");
    EXPECT_EQ (target.getSessionGroupID(), 1234);

    const auto& learning = target.getEngine().getLearning();
    EXPECT_TRUE (learning.isLearned());
    EXPECT_EQ (target.getEngine().getPreparedMode(), hoopvane::DrumMode::kick);
    // The expected fingerprint is decoded from the saved document, since the source processor is
    // gone once richState returns.
    const auto fp = hoopvane::state::decodeFingerprint (savedDoc->getChildByName ("Fingerprint")->getStringAttribute ("data"));
    ASSERT_TRUE (fp.has_value());
    EXPECT_TRUE (sameBits (learning.getFingerprint(), *fp));
    EXPECT_GT (learning.getStatistics().capturedHits + learning.getStatistics().histogramEntries, 0);

    const auto resaved = save (target);
    // Comparing the whole blob proves that attribute order, profile order and every encoded block
    // are unchanged, at either rate.
    EXPECT_EQ (resaved.toString(), saved.toString());
    // The three profiles whose sources never appear are still written back.
    EXPECT_EQ (document (resaved)->getChildByName ("BleedProfiles")->getNumChildElements(), 3);
}

// Four cases, each host order at 44.1 and 96 kHz, named like RestoreThenPrepare44100 so a failing
// case is readable.
INSTANTIATE_TEST_SUITE_P (HostOrdersAndRates,
                          StateRoundTrip,
                          ::testing::Values (RoundTripCase { true, 44100.0 },
                                             RoundTripCase { false, 44100.0 },
                                             RoundTripCase { true, 96000.0 },
                                             RoundTripCase { false, 96000.0 }),
                          [] (const auto& info)
                          { return std::string (info.param.restoreBeforePreparation ? "RestoreThenPrepare" : "PrepareThenRestore") + std::to_string ((int) info.param.sampleRate); });

// The learned statistics travel with the fingerprint: a reloaded instance judges hits as before.
TEST_F (StateTest, LearnedStatisticsSurviveTheRoundTrip)
{
    HoopvaneAudioProcessor source;
    source.prepareToPlay (48000.0, 256);
    learnDrum (source, 48000.0, 200.0f);
    const auto expected = statisticValues (source.getEngine().getLearning().getStatistics());
    // If learning left the statistics at their defaults, the checks below could not tell a lost
    // restore from a kept one.
    ASSERT_NE (expected, statisticValues ({}));

    HoopvaneAudioProcessor target;
    // A different rate from the source's 48 kHz, so the statistics must survive a rate change.
    target.prepareToPlay (44100.0, 256);
    load (target, save (source));
    ASSERT_TRUE (processNoiseIsFinite (target));
    EXPECT_EQ (statisticValues (target.getEngine().getLearning().getStatistics()), expected);

    // A document written before the statistics were saved restores the defaults.
    auto doc = document (save (source));
    // Deleting the Fingerprint's children removes its LearnedStatistics element, giving a document
    // as written before statistics were saved.
    doc->getChildByName ("Fingerprint")->deleteAllChildElements();
    HoopvaneAudioProcessor older;
    older.prepareToPlay (44100.0, 256);
    load (older, blobOf (*doc));
    ASSERT_TRUE (processNoiseIsFinite (older));
    EXPECT_TRUE (older.getEngine().getLearning().isLearned());
    EXPECT_EQ (statisticValues (older.getEngine().getLearning().getStatistics()), statisticValues ({}));
}

// A save made after the restore but before any block writes the restored data, not the old.
TEST_F (StateTest, SaveBeforeTheEngineTookTheRestoreWritesTheRestoredData)
{
    const auto saved = richState();
    hoopvane::SharedInstanceRegistry::get().resetForTests();

    HoopvaneAudioProcessor target;
    target.prepareToPlay (48000.0, 256);
    load (target, saved);
    // No block has run, so the engine still holds the restore as waiting; the save must come from
    // that waiting data, not from the engine's current learning.
    ASSERT_TRUE (target.getEngine().isRestoreWaiting());
    EXPECT_EQ (save (target).toString(), saved.toString());
}

TEST_F (StateTest, VersionOneDocumentRestoresEverythingButProfiles)
{
    auto doc = document (richState());
    hoopvane::SharedInstanceRegistry::get().resetForTests();
    // Only the version number changes and the profiles stay in the document, so the empty
    // BleedProfiles after the reload shows that version 1 ignores them.
    doc->setAttribute ("stateVersion", 1);

    HoopvaneAudioProcessor target;
    load (target, blobOf (*doc));
    target.prepareToPlay (48000.0, 256);
    ASSERT_TRUE (processNoiseIsFinite (target));

    EXPECT_EQ (target.getInstanceName(), "Kick In");
    EXPECT_EQ (target.getSameSourcePartner(), "Kick Out");
    EXPECT_EQ (target.getSessionGroupID(), 1234);
    EXPECT_TRUE (target.getEngine().getLearning().isLearned());
    EXPECT_EQ (rawValue (target, "MODE"), 0.0f);
    EXPECT_EQ (document (save (target))->getChildByName ("BleedProfiles")->getNumChildElements(), 0);
}

TEST_F (StateTest, ShortFingerprintRestoresAsLearnedWithItsBandsAndCentroid)
{
    auto doc = document (richState());
    auto* element = doc->getChildByName ("Fingerprint");
    const auto full = *hoopvane::state::decodeFingerprint (element->getStringAttribute ("data"));
    juce::MemoryBlock bytes;
    bytes.fromBase64Encoding (element->getStringAttribute ("data"));
    // Cuts the stored block to its first shortFingerprintBytes bytes and re-encodes it with that
    // count as the prefix.
    element->setAttribute ("data", juce::MemoryBlock (bytes.getData(), hoopvane::state::shortFingerprintBytes).toBase64Encoding());

    HoopvaneAudioProcessor target;
    target.prepareToPlay (48000.0, 256);
    load (target, blobOf (*doc));
    ASSERT_TRUE (processNoiseIsFinite (target));
    const auto& fp = target.getEngine().getLearning().getFingerprint();
    EXPECT_TRUE (target.getEngine().getLearning().isLearned());
    EXPECT_EQ (fp.bands(), full.bands());
    EXPECT_EQ (fp.centroidHz, full.centroidHz);
    // A field the short layout lacks comes back as zero.
    EXPECT_EQ (fp.zoomReference[0], 0.0);
    // The derived fields are recomputed from the bands, as learning computed them.
    EXPECT_EQ (fp.lowCentroidHz, full.lowCentroidHz);
    EXPECT_EQ (fp.dominantLowBand, full.dominantLowBand);
}

TEST_F (StateTest, FirstSaveCreatesTheGroupAndLaterSavesKeepIt)
{
    HoopvaneAudioProcessor first, second;
    first.prepareToPlay (48000.0, 256);
    second.prepareToPlay (48000.0, 256);

    // The first save creates a group number of at least 1; a later save of the same instance and
    // the other instance's save reuse it.
    const auto group = document (save (first))->getIntAttribute ("sessionGroupID");
    EXPECT_GE (group, 1);
    EXPECT_EQ (document (save (first))->getIntAttribute ("sessionGroupID"), group);
    EXPECT_EQ (document (save (second))->getIntAttribute ("sessionGroupID"), group);
}

TEST_F (StateTest, TwentyProfilesRestoreTheFirstSixteen)
{
    HoopvaneAudioProcessor source;
    auto doc = document (save (source));
    auto* profiles = doc->getChildByName ("BleedProfiles");
    hoopvane::BleedProfileData data;
    data.updateCount = 30;
    // Twenty profiles with distinct names, more than the sixteen a restore keeps.
    for (int i = 0; i < 20; ++i)
    {
        auto* bp = profiles->createNewChildElement ("BP");
        bp->setAttribute ("name", "Drum " + juce::String (i));
        bp->setAttribute ("mode", 2);
        bp->setAttribute ("data", hoopvane::state::encodeProfile (data));
    }

    HoopvaneAudioProcessor target;
    load (target, blobOf (*doc));
    const auto resavedDoc = document (save (target));
    const auto* resaved = resavedDoc->getChildByName ("BleedProfiles");
    ASSERT_EQ (resaved->getNumChildElements(), 16);
    // The last kept is Drum 15, so the first sixteen in document order are kept and the rest
    // dropped.
    EXPECT_EQ (resaved->getChildElement (15)->getStringAttribute ("name"), "Drum 15");
}

// Two reloaded instances that name each other lock at once, with no editor open; their next
// saves name each other again.
TEST_F (StateTest, ReloadedPairRelocksByMutualClaim)
{
    HoopvaneAudioProcessor in, out;
    for (auto* p : { &in, &out })
        setParameter (*p, "MODE", 0.0f);

    // Edits a real save of p to name the instance, its partner and a shared group 77, then
    // restores it before preparation, as a host reloading a session would.
    auto claim = [] (HoopvaneAudioProcessor& p, const char* name, const char* partner)
    {
        auto doc = document (save (p));
        doc->setAttribute ("instanceName", name);
        doc->setAttribute ("instanceUserNamed", 1);
        doc->setAttribute ("sameSourcePartner", partner);
        doc->setAttribute ("sessionGroupID", 77);
        load (p, blobOf (*doc));
    };
    claim (in, "Kick In", "Kick Out");
    claim (out, "Kick Out", "Kick In");
    in.prepareToPlay (48000.0, 256);
    out.prepareToPlay (48000.0, 256);

    auto& registry = hoopvane::SharedInstanceRegistry::get();
    // The registry finds the two by their id hashes once both are prepared, and the pair is
    // already locked with no editor action.
    const auto pair = registry.findPair (in.getIdHash(), out.getIdHash());
    ASSERT_TRUE (pair.has_value());
    EXPECT_TRUE (pair->locked);
    EXPECT_EQ (document (save (in))->getStringAttribute ("sameSourcePartner"), "Kick Out");
    EXPECT_EQ (document (save (out))->getStringAttribute ("sameSourcePartner"), "Kick In");

    // Once the user releases the pair, the stored partner is no longer saved.
    registry.unlockPair (in.getIdHash(), out.getIdHash());
    EXPECT_FALSE (document (save (in))->hasAttribute ("sameSourcePartner"));
    EXPECT_TRUE (in.getSameSourcePartner().isEmpty());
}

// A typed name survives a restore that arrives before preparation; an auto name does not stop
// the automatic naming.
TEST_F (StateTest, TypedNameSurvivesRegistrationAndAutoNameStaysAuto)
{
    HoopvaneAudioProcessor typed, automatic;
    // Builds a document from p's own save with the given name and user-named flag.
    auto named = [] (HoopvaneAudioProcessor& p, const char* name, int userNamed)
    {
        auto doc = document (save (p));
        doc->setAttribute ("instanceName", name);
        doc->setAttribute ("instanceUserNamed", userNamed);
        return blobOf (*doc);
    };
    load (typed, named (typed, "Floor Tom", 1));
    load (automatic, named (automatic, "Tom 2", 0));
    // Before preparation the flag is saved as it was restored.
    EXPECT_EQ (document (save (typed))->getIntAttribute ("instanceUserNamed"), 1);
    EXPECT_EQ (document (save (automatic))->getIntAttribute ("instanceUserNamed"), 0);

    typed.prepareToPlay (48000.0, 256);
    automatic.prepareToPlay (48000.0, 256);
    auto& registry = hoopvane::SharedInstanceRegistry::get();
    // The registry gives both instances new automatic names after they register; only the one that
    // was not user-named takes its new name.
    registry.setAutoName (typed.getInstanceId().toStdString(), "Tom 1");
    registry.setAutoName (automatic.getInstanceId().toStdString(), "Tom 3");

    const auto typedDoc = document (save (typed));
    EXPECT_EQ (typedDoc->getStringAttribute ("instanceName"), "Floor Tom");
    EXPECT_EQ (typedDoc->getIntAttribute ("instanceUserNamed"), 1);
    const auto autoDoc = document (save (automatic));
    EXPECT_EQ (autoDoc->getStringAttribute ("instanceName"), "Tom 3");
    EXPECT_EQ (autoDoc->getIntAttribute ("instanceUserNamed"), 0);
}
