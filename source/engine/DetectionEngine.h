#pragma once

#include "BlockMeters.h"
#include "BlockValues.h"
#include "BypassFade.h"
#include "DrumMode.h"
#include "EngineExports.h"
#include "ParameterSnapshot.h"
#include "context/ContextProcessor.h"
#include "context/DuckFactor.h"
#include "engine/detection/BleedDiscriminator.h"
#include "engine/detection/HitDetector.h"
#include "engine/detection/LearnedThreshold.h"
#include "engine/detection/Learning.h"
#include "engine/dsp/LookAheadDelay.h"
#include "engine/dsp/OutputSafety.h"
#include "engine/expander/Expander.h"
#include "engine/tone/AttackEnhancer.h"
#include "engine/tone/BodyRingEqualiser.h"
#include "engine/tone/LfTightener.h"
#include "engine/tone/OutputFilter.h"
#include "exchange/HitExchange.h"
#include "exchange/KitLevels.h"
#include "exchange/PeerLink.h"
#include "ghost/GhostNotes.h"
#include "ghost/GhostTrigger.h"
#include "ghost/QuietNoteConfirmation.h"
#include "ghost/TopPartnerGate.h"
#include "profiles/BleedProfiles.h"
#include "state/PublishedEngineData.h"
#include "state/RestoredEngineData.h"

#include <cstdint>
#include <string_view>

namespace hoopvane
{
/** The per-instance audio engine: one look-ahead delay, the detector front end that listens to
    the undelayed input, and the gate and tone chain that acts on the delayed input.

    Real-time contract:
    - prepare() and reset() run on the host's preparation thread, never during process().
    - process() and processDryDelay() run on the audio thread. They allocate nothing, print
      nothing and never wait on a lock; everything they touch was sized by prepare().
    - The message thread only reads getExports() (atomics) and consumes its events.
    - Other instances are reached through the lock-free slot table and hit ring, and through
      the registry with a single try-lock per call; only a drum-mode change retries its
      registration on later blocks.
*/
class DetectionEngine
{
public:
    DetectionEngine();

    //==============================================================================
    /** The drum mode read from "MODE" before prepare(); a later difference in the snapshot is
        a mode change. [message thread] */
    void setPreparedMode (DrumMode mode) noexcept { preparedMode = mode; }
    DrumMode getPreparedMode() const noexcept { return preparedMode; }

    /** The id the registry knows this instance by; empty keeps the engine to itself.
        [message thread, before prepare] */
    void setInstanceId (std::string_view id) noexcept { peerLink.setInstanceId (id); }

    /** Sizes the engine for a sample rate and resets it. The scheduler phase starts at
        idHash & 7 so that instances spread their shared work over different blocks.
        Returns the look-ahead latency in samples. [message thread] */
    int prepare (double sampleRate, int maximumBlockSize, std::int32_t idHash);

    /** Clears all processing state; learned data and the parameter snapshot survive. */
    void reset() noexcept;

    //==============================================================================
    /** The parameter values for the next process() call. [audio thread] */
    void setParameters (const ParameterSnapshot& snapshot) noexcept { parameters = snapshot; }

    /** Processes the first one or two main channels in place; further channels are untouched.
        [audio thread] */
    void process (float* const* mainChannels,
                  int numMainChannels,
                  const float* const* sideChainChannels,
                  int numSideChainInputs,
                  int numSamples,
                  std::int64_t playheadSamples) noexcept;

    /** Bypassed output: the dry input delayed by the look-ahead, so a bypassed track stays
        aligned with the latency the host compensates. Nothing else runs. [audio thread] */
    void processDryDelay (float* const* mainChannels, int numMainChannels, int numSamples) noexcept;

    /** True once "BYPASS" has faded the processed signal out completely. */
    bool isFullyBypassed() const noexcept { return bypassFade.isFullyBypassed(); }

    /** Returns the engine to the unlearned state at the start of the next block (or the next
        preparation or bypassed block), so the request never races a running block.
        [message thread] */
    void requestLearningReset() noexcept { learning.requestReset(); }

    //==============================================================================
    // Saved state
    /** Hands a restored fingerprint, its statistics and mode to the engine: taken at the next
        block start (once the block's "MODE" is the restored one), in preparation and while
        bypassed, so a restore never races a running block. [message thread] */
    void requestRestore (const RestoredEngineData& data) noexcept { restoreMailbox.post (data); }
    /** A restore that no block, preparation or bypassed block has taken yet. */
    bool isRestoreWaiting() const noexcept { return restoreMailbox.isWaiting(); }
    /** The learned data as of the last phase-0 block (or restore); false when it could not be
        read untorn. [message thread] */
    bool readPublishedData (PublishedEngineData& out) const noexcept { return publisher.read (out); }

    //==============================================================================
    EngineExports& getExports() noexcept { return exports; }
    const EngineExports& getExports() const noexcept { return exports; }

    int getLatency() const noexcept { return lookAhead.getLatency(); }
    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockPhase() const noexcept { return blockPhase; }
    std::int64_t getSampleClock() const noexcept { return sampleClock; }
    const ModeTable& getModeTable() const noexcept { return *modeTable; }

    // The stages, for inspection by tests, tools and the state code (read between blocks only).
    const Learning& getLearning() const noexcept { return learning; }
    const HitDetector& getDetector() const noexcept { return detector; }
    const BleedDiscriminator& getDiscriminator() const noexcept { return discriminator; }
    const Expander& getExpander() const noexcept { return expander; }
    const LfTightener& getLfTightener() const noexcept { return lfTightener; }
    const HitExchange& getExchange() const noexcept { return exchange; }
    const PeerLink& getPeerLink() const noexcept { return peerLink; }
    /** The learned bleed of the other drums. The message thread may request resets and read the
        exported list; everything else between blocks only. */
    BleedProfiles& getBleedProfiles() noexcept { return bleedProfiles; }
    const BleedProfiles& getBleedProfiles() const noexcept { return bleedProfiles; }
    /** Gf after the drum rules: the gate value that drives the tone stage. */
    double getGateValue() const noexcept { return gateValue; }

    /** The sustain the expander uses in the current block: "SUSTAIN", or the new mode's default
        in the block in which the mode changed. */
    double getBlockSustainMs() const noexcept { return blockSustainMs; }

private:
    struct Frame
    {
        double left = 0.0, right = 0.0;
    };

    void beginBlock (std::int64_t playheadSamples, int numSamples) noexcept;
    void applyModeChange (DrumMode newMode) noexcept;
    void discardLearning() noexcept;
    void runLearningStateMachine() noexcept;
    void configureExpander() noexcept;
    void exchangeWithPeers() noexcept;
    /** The message thread's requests (learning reset, profile resets) take effect here. */
    void applyRequests() noexcept;
    /** Takes a waiting restore; with a required mode only one saved for that mode. */
    void applyRestore (int requiredMode) noexcept;
    void publishForSaving() noexcept;
    void refreshFromRegistry() noexcept;
    void guardTomLearning() noexcept;
    void followSnarePartner() noexcept;
    void refreshDiscriminationWeights (bool registryChanged) noexcept;
    void publishFingerprint() noexcept;
    ExchangeBlock exchangeBlock (int numSamples) const noexcept;
    void publishGate (const DetectorReadings& readings) noexcept;
    void processSample (Frame input, bool stereo, float& outLeft, float& outRight) noexcept;
    double matchAndScore (const DetectorReadings& readings) noexcept;
    BleedSampleInputs bleedInputs (const DetectorReadings& readings) const noexcept;
    void rememberOwnHitStart (double env) noexcept;
    Frame expand (Frame input, LookAheadDelay::Pair dry, double match, const DetectorReadings& readings) noexcept;
    GhostNotes::Control controlGhostNotes (const DetectorReadings& readings) noexcept;
    /** A snare top: a quiet sound that its bottom microphone heard as the snare opens the gate. */
    void confirmQuietNotes (int bottomSlot, bool allowed, const DetectorReadings& readings) noexcept;
    /** A snare bottom: what it hears in the high bands, for its top to compare. */
    void publishHighBand (const DetectorReadings& readings) noexcept;
    std::int64_t sharedClockNow() const noexcept { return exchange.getClockAtBlockStart() + sampleIndex; }
    void beginContextBlock() noexcept;
    void followContext (Frame input) noexcept;
    void endContextBlock() noexcept;
    void applyDrumRules (double match, double env) noexcept;
    double kickCoincidenceMs() const noexcept;
    void beginToneBlock() noexcept;
    /** On a mono track only the left channel runs through the stages; right comes back as a copy. */
    Frame shapeTone (Frame frame, bool stereo, LookAheadDelay::Pair dry, double match, double env) noexcept;
    Frame guardBeforeOutputFilters (Frame frame) noexcept;
    Frame guardOutput (Frame frame) noexcept;
    void restartGateAndTone() noexcept;
    void endBlock() noexcept;

    static Frame readInput (float* const* channels, int numChannels, int index) noexcept;
    static void writeOutput (float* const* channels, int numChannels, int index, float left, float right) noexcept;

    //==============================================================================
    // Preparation constants
    double sampleRate = 44100.0;
    /** The rate of the previous preparation; 0 until the first, so a restored fingerprint is
        never discarded by the first preparation. */
    double rememberedSampleRate = 0.0;
    int maximumBlockSize = 0;
    DrumMode preparedMode = DrumMode::tom;
    const ModeTable* modeTable = &ModeTable::forMode (DrumMode::tom);

    // Block state
    ParameterSnapshot parameters;
    BlockValues block;
    double blockSustainMs = 150.0;
    int blockPhase = 0;
    bool phaseZeroWork = false;
    bool lastLearned = false;
    std::int64_t sampleClock = 0;
    int blockLength = 0;
    int sampleIndex = 0;
    /** "BYPASS" off with the fade at full gain: the output is the processed signal alone. */
    bool processedOnly = false;

    /** "LINK", or on for the rest of a block in which learning asked for the link. */
    bool linkActive = false;

    // Detection stages
    HitDetector detector;
    Learning learning;
    BleedDiscriminator discriminator;
    Expander expander;
    double gateValue = 1.0;

    // Tone and output stages
    LfTightener lfTightener;
    BodyRingEqualiser bodyRing;
    OutputFilter highPass { OutputFilter::Direction::highPass };
    OutputFilter lowPass { OutputFilter::Direction::lowPass };
    AttackEnhancer attackEnhancer;

    // Instance link
    HitExchange exchange;
    PeerLink peerLink;
    std::int32_t snarePartnerHash = 0;
    bool weightsWanted = true;

    // The other drums' bleed on this microphone
    BleedProfiles bleedProfiles;
    BleedEvidence bleedEvidence;
    std::int64_t ownHitStartClock = -1;
    double ownHitStartLevel = 0.0;

    // Context: how loudly the rest of the kit plays
    ContextProcessor context;
    DuckFactor duck;
    KitLevels kitLevels;
    double referenceDb = ContextProcessor::defaultRefDb;
    const float* const* sideChain = nullptr;
    int numSideChainChannels = 0;

    // Ghost notes of a snare top locked to its bottom
    GhostTrigger ghostTrigger;
    TopPartnerGate topPartnerGate;
    bool followsSnareTop = false; ///< a learned snare bottom, for the block
    GhostNotes ghostNotes;
    QuietNoteConfirmation quietNotes;
    bool bottomPartnerSeen = false;

    // Driver stages
    LookAheadDelay lookAhead;
    BypassFade bypassFade;
    DcBlocker dcBlocker;
    BlockMeters meters;
    double finalGateGain = 1.0;

    EngineExports exports;

    // Saved state: restores in, learned data out
    RestoreMailbox restoreMailbox;
    RestoredEngineData restoreScratch;
    EngineDataPublisher publisher;
    PublishedEngineData publishScratch;
    ProfileSourceNames profileSourceNames;
};
} // namespace hoopvane
