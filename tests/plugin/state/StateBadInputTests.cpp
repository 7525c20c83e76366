/*
 * Feeds the processor damaged or hostile saved states and checks that each one is ignored or
 * repaired. Helpers build a known, non-default state and variants of it: a hand-written header, an
 * edited parameter, added fingerprint or profile blocks, deep nesting, long names and a host
 * trailer. The badInputs table pairs each builder with what it expects. The parameterised test
 * loads the known state and saves it, applies the bad one, then demands finite audio, a save
 * holding only legal values, and either a byte-identical save or the case's own check. A last test
 * pushes NaN, infinity and unsnapped switch values straight into every parameter.
 */
#include "StateTestSupport.h"

#include "processor/state/ByteBlockText.h"

using namespace statetest;

namespace
{
/** A state that differs from the defaults, so a restore that changed anything would show. */
juce::MemoryBlock knownState()
{
    // Each value is set away from its default, and a name and group are added, so that a partial
    // restore would change the next save.
    HoopvaneAudioProcessor p;
    setParameter (p, "SENS", 0.4f);
    setParameter (p, "LINK", 1.0f);
    setParameter (p, "MODE", 0.5f);
    auto doc = document (save (p));
    doc->setAttribute ("instanceName", "Snare Top");
    doc->setAttribute ("sessionGroupID", 55);
    return blobOf (*doc);
}

std::unique_ptr<juce::XmlElement> knownDocument() { return document (knownState()); }

juce::MemoryBlock rawBytes (const std::string& bytes) { return juce::MemoryBlock (bytes.data(), bytes.size()); }

// Layout: the four magic bytes, a 32-bit length, the text and a closing zero byte; the length is
// passed separately so that it can disagree with the text.
juce::MemoryBlock withHeader (const std::string& text, juce::uint32 claimedLength)
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt ((int) claimedLength);
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Only the PARAM child whose id matches is rewritten; an id with no match leaves the document as
// it was.
juce::MemoryBlock withParam (const char* id, const char* value)
{
    auto doc = knownDocument();
    for (auto* child : doc->getChildWithTagNameIterator ("PARAM"))
        if (child->getStringAttribute ("id") == id)
            child->setAttribute ("value", value);
    return blobOf (*doc);
}

// Adds a second element beside whatever the known state holds, so the bad block must be rejected
// on its own.
juce::MemoryBlock withFingerprintData (const juce::String& data)
{
    auto doc = knownDocument();
    auto* fp = doc->createNewChildElement ("Fingerprint");
    fp->setAttribute ("mode", 1);
    fp->setAttribute ("isSnareBottom", 0);
    fp->setAttribute ("data", data);
    return blobOf (*doc);
}

juce::MemoryBlock withProfileData (const juce::String& data, int mode = 1)
{
    auto doc = knownDocument();
    // Relies on the known state's save already holding a BleedProfiles element; getChildByName is
    // not checked for null.
    auto* bp = doc->getChildByName ("BleedProfiles")->createNewChildElement ("BP");
    bp->setAttribute ("name", "Kick In");
    bp->setAttribute ("mode", mode);
    bp->setAttribute ("data", data);
    return blobOf (*doc);
}

// Zero bytes apart from the double 0.5 written at offsets 0 and 88 and a flag byte at 96; the
// table's short and long cases use 96 and 142 bytes around the 141 its other cases encode.
juce::String validFingerprintBytes (std::size_t n)
{
    std::vector<std::uint8_t> bytes (n, 0);
    const double half = 0.5;
    std::memcpy (bytes.data(), &half, 8);
    std::memcpy (bytes.data() + 88, &half, 8);
    if (n > 96)
        bytes[96] = 1; // valid
    return hoopvane::state::encodeByteBlock (bytes.data(), n);
}

// The root plus depth levels of <a>: nested (8) gives nine levels, which is the case labelled nine
// deep.
juce::MemoryBlock nested (int depth)
{
    std::string text = "<?xml version=\"1.0\"?><HOOPVANE_PARAMS>";
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    text += "</HOOPVANE_PARAMS>";
    // Unlike withHeader's other callers, the length here always matches the text exactly, so only
    // the depth is under test.
    return withHeader (text, (juce::uint32) text.size());
}

juce::MemoryBlock withUnknownChildren (int count)
{
    auto doc = knownDocument();
    for (int i = 0; i < count; ++i)
        doc->createNewChildElement ("Junk");
    return blobOf (*doc);
}

juce::MemoryBlock withName (std::size_t bytes)
{
    auto doc = knownDocument();
    doc->setAttribute ("instanceName", juce::String::repeatedString ("N", (int) bytes));
    return blobOf (*doc);
}

/** The framework's VST3 private-data trailer, claiming `privateBytes`. */
juce::MemoryBlock withTrailer (juce::MemoryBlock state, juce::uint64 privateBytes)
{
    juce::MemoryOutputStream out;
    out.write (state.getData(), state.getSize());
    out.writeInt64 ((juce::int64) privateBytes);
    out << "JUCEPrivateData";
    return out.getMemoryBlock();
}

enum class Expect
{
    unchanged, ///< the next save is exactly the state before the bad one
    checked ///< something may change; the check says what
};

// A sizeOverride of 0 means the block's real size is passed; the one case that sets it uses -1.
struct BadInput
{
    const char* what;
    std::function<juce::MemoryBlock()> make;
    Expect expect = Expect::unchanged;
    std::function<void (HoopvaneAudioProcessor&)> check = nullptr;
    int sizeOverride = 0; ///< a size the host claims instead of the block's
};

// Each case's header arithmetic is exact: "wrong root" claims 15, the length of "<OTHER_PLUGIN/>"
// without the zero byte, and "truncated XML" halves a state of N bytes to N/2 and then sets the
// length field, the second 32-bit word, to N/2 - 8, the bytes left after the eight-byte header.
// Cases left at the default must reproduce the previous save; checked cases state the clamped or
// snapped result, such as MODE 7 becoming 2 and a 40-character name cut to 28.
const BadInput badInputs[] = {
    { "empty", []
      { return juce::MemoryBlock(); } },
    { "8 bytes", []
      { return rawBytes (std::string ("VC2!\x10\0\0\0", 8)); } },
    { "wrong magic", []
      { auto b = knownState(); static_cast<char*> (b.getData())[0] = 'X'; return b; } },
    { "truncated XML", []
      { auto b = knownState(); const auto half = (juce::uint32) b.getSize() / 2; b.setSize (half); static_cast<juce::uint32*> (b.getData())[1] = half - 8; return b; } },
    { "wrong root", []
      { return withHeader ("<OTHER_PLUGIN/>", 15); } },
    { "length past the data", []
      { return withHeader ("<HOOPVANE_PARAMS/>", 100000); } },
    { "length 2^32-1", []
      { return withHeader ("<HOOPVANE_PARAMS/>", 0xffffffffu); } },
    { "negative host size", []
      { return knownState(); },
      Expect::unchanged,
      nullptr,
      -1 },
    { "host size past 2 MB", []
      { auto b = knownState(); b.setSize (3 * 1024 * 1024, true); return b; } },
    { "private trailer claiming 1 GB", []
      { return withTrailer (knownState(), 1u << 30); } },
    { "private trailer claiming 2^64-1", []
      { return withTrailer (withHeader ("<a/>", 4), ~(juce::uint64) 0); } },
    { "nesting 100000 deep", []
      { return nested (100000); } },
    { "nesting 9 deep", []
      { return nested (8); } },
    { "DTD with entities", []
      { const std::string t = "<!DOCTYPE HOOPVANE_PARAMS [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><HOOPVANE_PARAMS instanceName=\"&b;\"/>"; return withHeader (t, (juce::uint32) t.size()); } },
    { "invalid UTF-8", []
      { const std::string t = "<HOOPVANE_PARAMS instanceName=\"\xff\xfe\"/>"; return withHeader (t, (juce::uint32) t.size()); } },
    { "64 MB name", []
      { return withName (64u * 1024 * 1024); } },
    { "short fingerprint block", []
      { return withFingerprintData (validFingerprintBytes (96)); } },
    { "long fingerprint block", []
      { return withFingerprintData (validFingerprintBytes (142)); } },
    { "fingerprint count with too few characters", []
      { return withFingerprintData (validFingerprintBytes (141).dropLastCharacters (3)); } },
    { "fingerprint negative size prefix", []
      { return withFingerprintData ("-141." + validFingerprintBytes (141).fromFirstOccurrenceOf (".", false, false)); } },
    { "fingerprint huge size prefix", []
      { return withFingerprintData ("4294967437." + validFingerprintBytes (141).fromFirstOccurrenceOf (".", false, false)); } },
    { "fingerprint NaN", []
      { std::vector<std::uint8_t> b (141, 0xff); b[96] = 1; return withFingerprintData (hoopvane::state::encodeByteBlock (b.data(), b.size())); } },
    { "short profile block", []
      { std::vector<std::uint8_t> b (128, 0); return withProfileData (hoopvane::state::encodeByteBlock (b.data(), b.size())); } },
    { "long profile block", []
      { std::vector<std::uint8_t> b (130, 0); return withProfileData (hoopvane::state::encodeByteBlock (b.data(), b.size())); } },
    { "profile NaN", []
      { std::vector<std::uint8_t> b (129, 0xff); return withProfileData (hoopvane::state::encodeByteBlock (b.data(), b.size())); } },
    { "NaN parameter", []
      { return withParam ("SENS", "nan"); } },
    { "inf parameter", []
      { return withParam ("SENS", "inf"); } },
    { "-inf parameter", []
      { return withParam ("RANGE", "-inf"); } },
    { "word for a parameter", []
      { return withParam ("SUSTAIN", "abc"); } },
    { "empty parameter", []
      { return withParam ("CONTEXT", ""); } },
    { "number with junk", []
      { return withParam ("SENS", "0.5abc"); } },
    { "-1 for a switch", []
      { return withParam ("LINK", "-1"); },
      Expect::checked,
      [] (auto& p)
      { EXPECT_EQ (rawValue (p, "LINK"), 0.0f); } },
    { "0.3 for a switch", []
      { return withParam ("BYPASS", "0.3"); },
      Expect::checked,
      [] (auto& p)
      { EXPECT_EQ (p.getParameterState().getParameter ("BYPASS")->getValue(), 0.0f); } },
    { "sensitivity 1e30", []
      { return withParam ("SENS", "1e30"); },
      Expect::checked,
      [] (auto& p)
      { EXPECT_EQ (rawValue (p, "SENS"), 1.0f); } },
    { "mode 7", []
      { return withParam ("MODE", "7"); },
      Expect::checked,
      [] (auto& p)
      { EXPECT_EQ (rawValue (p, "MODE"), 2.0f); } },
    { "mode -3", []
      { return withParam ("MODE", "-3"); },
      Expect::checked,
      [] (auto& p)
      { EXPECT_EQ (rawValue (p, "MODE"), 0.0f); } },
    { "HPF 1.5 Hz off step", []
      { return withParam ("OUT_HPF_FREQ", "100.4"); },
      Expect::checked,
      [] (auto& p)
      { EXPECT_EQ (rawValue (p, "OUT_HPF_FREQ"), 100.0f); } },
    { "profile mode 9", []
      { std::vector<std::uint8_t> b (129, 0); return withProfileData (hoopvane::state::encodeByteBlock (b.data(), b.size()), 9); },
      Expect::checked,
      [] (auto& p)
      { EXPECT_EQ (document (save (p))->getChildByName ("BleedProfiles")->getChildElement (0)->getIntAttribute ("mode"), 2); } },
    { "100000 unknown children", []
      { return withUnknownChildren (100000); } },
    { "stateVersion 999", []
      { auto d = knownDocument(); d->setAttribute ("stateVersion", 999); d->setAttribute ("instanceName", "Newer"); return blobOf (*d); },
      Expect::checked,
      [] (auto& p)
      { EXPECT_EQ (p.getInstanceName(), "Newer"); } },
    { "name of 40 characters", []
      { return withName (40); },
      Expect::checked,
      [] (auto& p)
      { EXPECT_EQ (p.getInstanceName(), juce::String::repeatedString ("N", 28)); } },
    { "negative group", []
      { auto d = knownDocument(); d->setAttribute ("sessionGroupID", -4); return blobOf (*d); } },
};

// Lets gtest print a case by its description instead of dumping the struct's bytes.
void PrintTo (const BadInput& c, std::ostream* os) { *os << c.what; }

class StateBadInput : public StateTest, public ::testing::WithParamInterface<BadInput>
{
};

/** Every value a save holds is one a parameter could hold. */
void expectOnlyLegalValues (HoopvaneAudioProcessor& p, const juce::XmlElement& doc)
{
    int numParams = 0;
    for (auto* child : doc.getChildIterator())
    {
        // Only these three tags may appear, so a restore that copied in the 100000 unknown
        // children fails here.
        ASSERT_TRUE (child->hasTagName ("PARAM") || child->hasTagName ("BleedProfiles") || child->hasTagName ("Fingerprint")) << child->getTagName();
        if (! child->hasTagName ("PARAM"))
            continue;
        ++numParams;
        auto* param = p.getParameterState().getParameter (child->getStringAttribute ("id"));
        ASSERT_NE (param, nullptr);
        // getFloatValue reads the text as a number, so a value like "0.5abc" or "nan" is checked
        // as what it parses to.
        const auto value = child->getStringAttribute ("value").getFloatValue();
        // A legal value survives the trip to normalised form and back unchanged: in range and on
        // its step, so a stored 100.4 for the HPF frequency would fail where 100 passes.
        EXPECT_TRUE (std::isfinite (value) && value == param->convertFrom0to1 (param->convertTo0to1 (value))) << child->toString();
    }
    // Exactly 29 PARAM elements, so a dropped or duplicated parameter also fails.
    EXPECT_EQ (numParams, 29);
}
} // namespace

// A damaged or hostile state never crashes, never hangs and never poisons the audio: it is
// ignored, or only its bad element is; the next block is finite and the next save legal.
TEST_P (StateBadInput, IsIgnoredOrRepairedAndLeavesTheInstanceSound)
{
    const auto& c = GetParam();
    HoopvaneAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    // Loading the known state first makes before a non-default baseline that a bad restore could
    // visibly disturb.
    load (p, knownState());
    const auto before = save (p);

    const auto bad = c.make();
    // The host may claim a size other than the block's own; the negative-size case goes through
    // here.
    p.setStateInformation (bad.getData(), c.sizeOverride != 0 ? c.sizeOverride : (int) bad.getSize());

    EXPECT_TRUE (processNoiseIsFinite (p));
    const auto after = save (p);
    const auto doc = document (after);
    ASSERT_NE (doc, nullptr);
    expectOnlyLegalValues (p, *doc);
    // Compares the whole saved text, so any changed attribute, parameter or child counts as a
    // change.
    if (c.expect == Expect::unchanged)
        EXPECT_EQ (after.toString(), before.toString());
    if (c.check)
        c.check (p);
}

// Test names may hold only letters, digits and underscores, so the description is stripped and the
// index appended to keep names unique: "8 bytes" at index 1 becomes "8bytes1".
INSTANTIATE_TEST_SUITE_P (Table, StateBadInput, ::testing::ValuesIn (badInputs), [] (const auto& info)
                          { return juce::String (info.param.what).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789").toStdString() + std::to_string (info.index); });

// A host (or its automation) that sends NaN or an unsnapped switch value: the parameter keeps a
// legal value, and that is what the host reads back and the project saves.
TEST_F (StateTest, HostValuesAreKeptFiniteAndSwitchesSnapped)
{
    HoopvaneAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    for (auto* param : p.getParameters())
    {
        const float before = param->getValue();
        // NaN goes in through the host path that also notifies listeners.
        param->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
        // A choice turns the value into an index before the plug-in sees it: it lands on a
        // legal choice rather than keeping its own.
        if (param->isDiscrete() && ! param->isBoolean())
        {
            // For a choice, NaN becomes some index, so the test accepts any value that survives
            // conversion to an index and back, instead of the old one.
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
            EXPECT_EQ (param->getValue(), ranged->convertTo0to1 (ranged->convertFrom0to1 (param->getValue()))) << param->getName (64);
        }
        else
            EXPECT_EQ (param->getValue(), before) << param->getName (64);
        // setValue skips host notification, yet the stored value must still be finite.
        param->setValue (std::numeric_limits<float>::infinity());
        EXPECT_TRUE (std::isfinite (param->getValue())) << param->getName (64);
        param->setValueNotifyingHost (0.3f);
        // After 0.3 a switch must read 0, as the BYPASS case in the table also requires from a
        // restore.
        if (param->isBoolean())
            EXPECT_EQ (param->getValue(), 0.0f) << param->getName (64);
    }
    EXPECT_TRUE (processNoiseIsFinite (p));
    // After all that abuse the save must still hold only legal values, with the same 29
    // parameters.
    expectOnlyLegalValues (p, *document (save (p)));
}
