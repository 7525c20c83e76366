/*
 * Checks the stored forms of plug-in state. Byte blocks are written as the framework's
 * length-prefixed base64 text and read back only in that exact form. Fingerprint and profile
 * blocks round-trip bit for bit, with out-of-range values clamped and non-finite ones rejected. A
 * document is written with fixed attribute and child order inside a length-prefixed blob. The
 * helpers seed the framework's generator so inputs repeat, and give every fingerprint field a
 * non-default value so a dropped or zeroed field shows.
 */
#include "StateTestSupport.h"

#include "processor/state/ByteBlockText.h"
#include "processor/state/StateDocumentWriter.h"

using namespace statetest;
namespace st = hoopvane::state;

namespace
{
std::vector<std::uint8_t> randomBytes (std::size_t n, int seed)
{
    juce::Random random (seed);
    std::vector<std::uint8_t> bytes (n);
    for (auto& b : bytes)
        b = (std::uint8_t) random.nextInt (256);
    return bytes;
}

// Every field is set away from its default, including the ones only the full block carries
// (lowCentroidHz, zoomReference, dominantLowBand), so a round trip that loses one fails;
// dominantLowBand is 0 here, which the layout test reads back at offset 137.
hoopvane::Fingerprint sampleFingerprint()
{
    hoopvane::Fingerprint fp;
    fp.setBands ({ 0.31, 0.22, 0.14, 0.09, 0.07, 0.05, 0.04, 0.03, 0.03, 0.02 });
    fp.centroidHz = 412.5;
    fp.hitLevel = 0.37;
    fp.valid = true;
    fp.lowCentroidHz = 118.25;
    fp.zoomReference[2] = 0.5;
    fp.dominantLowBand = 0;
    return fp;
}
} // namespace

// The text form is the framework's own: what it writes we read, and what we write it reads.
TEST (StateFormat, ByteBlockTextIsTheFrameworksBase64Form)
{
    // One pass for each block size the state uses; the size doubles as the seed, so the three
    // inputs differ and each stays the same from run to run.
    for (const std::size_t n : { st::shortFingerprintBytes, st::profileBytes, st::fingerprintBytes })
    {
        const auto bytes = randomBytes (n, (int) n);
        const auto text = juce::MemoryBlock (bytes.data(), n).toBase64Encoding();
        EXPECT_EQ (st::encodeByteBlock (bytes.data(), n), text);
        EXPECT_EQ (st::decodeByteBlock (text, n), bytes) << n;
    }
}

TEST (StateFormat, ByteBlockTextRejectsAnythingButTheExactForm)
{
    const auto bytes = randomBytes (st::profileBytes, 9);
    const auto good = st::encodeByteBlock (bytes.data(), bytes.size());
    // The encoded part after the length prefix; in the framework's form the text is the byte
    // count, a dot, then the encoded bytes, and the cases below pair this body with wrong prefixes
    // or damage it.
    const auto body = good.fromFirstOccurrenceOf (".", false, false);
    // Each entry must be refused for a block of profileBytes: empty text, a lone dot or bare
    // count, a count one off either way, a signed, padded, wrapping or overflowing count, a body
    // one character short or long, and a body with a character outside the alphabet, ASCII or a
    // two-byte UTF-8 one.
    const juce::String bad[] = {
        "",
        ".",
        "129",
        "128." + body,
        "130." + body,
        "-129." + body,
        "+129." + body,
        " 129." + body,
        "4294967425." + body, // 2^32 + 129: a size that wraps
        "99999999999999999999." + body,
        "129." + body.dropLastCharacters (1),
        "129." + body + "A",
        "129." + body.replaceSection (5, 1, "*"),
        "129." + body.replaceSection (5, 1, "\xc3\xa9"),
    };
    for (const auto& text : bad)
        EXPECT_FALSE (st::decodeByteBlock (text, st::profileBytes).has_value()) << text;
}

TEST (StateFormat, FingerprintBlockIs141LittleEndianBytesAndRoundTripsBitExactly)
{
    const auto fp = sampleFingerprint();
    const auto text = st::encodeFingerprint (fp);
    // The prefix is the byte count, so 141 confirms the full layout was written rather than the
    // short one.
    ASSERT_TRUE (text.startsWith ("141."));

    juce::MemoryBlock bytes;
    bytes.fromBase64Encoding (text);
    // Offset 0 holds band63 as the raw bytes of a double, compared exactly because the bits are
    // copied, not converted through text.
    double band63 = 0.0;
    std::memcpy (&band63, bytes.getData(), 8);
    EXPECT_EQ (band63, 0.31);
    EXPECT_EQ (bytes[96], 1); // valid, after twelve doubles
    // The last four bytes, 137 to 140, hold dominantLowBand as a little-endian int; the sample
    // sets it to 0.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (static_cast<char*> (bytes.getData()) + 137), 0u);

    const auto decoded = st::decodeFingerprint (text);
    ASSERT_TRUE (decoded.has_value());
    EXPECT_TRUE (sameBits (*decoded, fp));
}

TEST (StateFormat, ShortFingerprintReadsWithZeroedExtrasAndNoDominantBand)
{
    const auto full = st::encodeFingerprint (sampleFingerprint());
    juce::MemoryBlock bytes;
    bytes.fromBase64Encoding (full);
    // Only the first shortFingerprintBytes of the full block are re-encoded, and the framework's
    // encoder writes that shorter count as the prefix, giving a block in the short layout.
    const auto decoded = st::decodeFingerprint (juce::MemoryBlock (bytes.getData(), st::shortFingerprintBytes).toBase64Encoding());
    ASSERT_TRUE (decoded.has_value());
    EXPECT_TRUE (decoded->valid);
    EXPECT_EQ (decoded->centroidHz, 412.5);
    // Fields past the short length decode as zero, and the dominant band as -1 rather than 0, so a
    // short block does not read as if band 0 were dominant.
    EXPECT_EQ (decoded->lowCentroidHz, 0.0);
    EXPECT_EQ (decoded->zoomReference[2], 0.0);
    EXPECT_EQ (decoded->dominantLowBand, -1);
}

// What a fingerprint block may hold: finite values only, bands 0 … 1, a dominant band −1 … 3,
// and "valid" only for a fingerprint that has a level and a spectrum.
TEST (StateFormat, FingerprintValuesAreValidatedAndClamped)
{
    // Each case changes one field of the sample and checks what encoding then decoding makes of
    // it: no value for a non-finite field, a clamped value for an out-of-range one, and a cleared
    // valid flag when the level is 0 or the bands are empty.
    struct Case
    {
        const char* what;
        std::function<void (hoopvane::Fingerprint&)> change;
        std::function<bool (const std::optional<hoopvane::Fingerprint>&)> expected;
    };
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        { "NaN band", [=] (auto& f)
          { f.band1k = nan; },
          [] (auto& r)
          { return ! r.has_value(); } },
        { "infinite level", [] (auto& f)
          { f.hitLevel = HUGE_VAL; },
          [] (auto& r)
          { return ! r.has_value(); } },
        { "NaN zoom", [=] (auto& f)
          { f.zoomReference[3] = nan; },
          [] (auto& r)
          { return ! r.has_value(); } },
        { "band above 1", [] (auto& f)
          { f.band63 = 7.0; },
          [] (auto& r)
          { return r && r->band63 == 1.0; } },
        { "negative band", [] (auto& f)
          { f.band2k = -3.0; },
          [] (auto& r)
          { return r && r->band2k == 0.0; } },
        { "dominant 9", [] (auto& f)
          { f.dominantLowBand = 9; },
          [] (auto& r)
          { return r && r->dominantLowBand == 3; } },
        { "dominant -7", [] (auto& f)
          { f.dominantLowBand = -7; },
          [] (auto& r)
          { return r && r->dominantLowBand == -1; } },
        { "no level", [] (auto& f)
          { f.hitLevel = 0.0; },
          [] (auto& r)
          { return r && ! r->valid; } },
        { "no spectrum", [] (auto& f)
          { f.setBands ({}); },
          [] (auto& r)
          { return r && ! r->valid; } },
    };
    for (const auto& c : cases)
    {
        auto fp = sampleFingerprint();
        c.change (fp);
        EXPECT_TRUE (c.expected (st::decodeFingerprint (st::encodeFingerprint (fp)))) << c.what;
    }
}

TEST (StateFormat, ProfileBlockRoundTripsAndIsClamped)
{
    hoopvane::BleedProfileData d;
    d.bandShape = { 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0 };
    d.meanLevel = 0.2;
    d.meanDelay = 180.5;
    d.updateCount = 23;
    d.sourceMode = 1;
    d.ratioMean = 0.3;
    d.ratioM2 = 0.02;
    d.ratioCount = 14;
    d.delaySamples = 177;
    d.delayLearned = true;
    const auto text = st::encodeProfile (d);
    ASSERT_TRUE (text.startsWith ("129."));
    const auto back = st::decodeProfile (text);
    ASSERT_TRUE (back.has_value());
    EXPECT_EQ (st::encodeProfile (*back), text);

    // Out-of-range values are written as given and clamped on read: band 4.0 to 1.0, updateCount
    // -5 to 0, ratioCount to 1000000, sourceMode 9 to 2 and delaySamples 3 up to 48.
    auto wild = d;
    wild.bandShape[0] = 4.0;
    wild.updateCount = -5;
    wild.ratioCount = 2000000000;
    wild.sourceMode = 9;
    wild.delaySamples = 3;
    const auto clamped = st::decodeProfile (st::encodeProfile (wild));
    ASSERT_TRUE (clamped.has_value());
    EXPECT_EQ (clamped->bandShape[0], 1.0);
    EXPECT_EQ (clamped->updateCount, 0);
    EXPECT_EQ (clamped->ratioCount, 1000000);
    EXPECT_EQ (clamped->sourceMode, 2);
    EXPECT_EQ (clamped->delaySamples, 48);

    wild = d;
    // A non-finite statistic is not clamped; the whole profile is refused.
    wild.ratioM2 = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE (st::decodeProfile (st::encodeProfile (wild)).has_value());
}

TEST (StateFormat, NestingDepthIsMeasuredWithoutParsing)
{
    // Depth counts open elements, not siblings, so two b children under a still give 2; a '>'
    // inside a quoted attribute and the XML declaration do not count; a comment, a DOCTYPE or
    // unterminated markup gives -1, and text with no markup gives 0.
    const std::pair<const char*, int> cases[] = {
        { "<a/>", 1 },
        { "<?xml version=\"1.0\"?><a b=\"x>y\"><c/><d><e/></d></a>", 3 },
        { "<a><b></b><b></b></a>", 2 },
        { "<a><!-- <b><c> --></a>", -1 },
        { "<!DOCTYPE a [<!ENTITY x \"y\">]><a/>", -1 },
        { "<a><b", -1 },
        { "no markup", 0 },
    };
    for (const auto& [text, depth] : cases)
        EXPECT_EQ (st::nestingDepth (text, std::strlen (text)), depth) << text;
}

// The document keeps only the parameter tree's "PARAM" children; the instance attributes come
// in their fixed order, whatever the tree held before.
TEST (StateFormat, DocumentHoldsTheParametersThenTheInstanceInFixedOrder)
{
    // The tree carries stale entries the document must drop: a property that is not a parameter,
    // an old Fingerprint child and an unknown child.
    juce::ValueTree tree ("HOOPVANE_PARAMS");
    tree.setProperty ("sameSourcePartner", "stale", nullptr);
    tree.appendChild (juce::ValueTree ("PARAM", { { "id", "SENS" }, { "value", 0.5 } }), nullptr);
    tree.appendChild (juce::ValueTree ("Fingerprint", { { "data", "stale" } }), nullptr);
    tree.appendChild (juce::ValueTree ("Unknown"), nullptr);

    st::InstanceState state;
    state.instanceName = "Snare Top";
    state.userNamed = false;
    state.sessionGroupID = 9;
    state.fingerprint = st::SavedFingerprint { sampleFingerprint(), 1, true, hoopvane::LearnedStatistics {} };
    const auto doc = st::writeStateDocument (tree, state);

    const juce::StringArray attributes { "stateVersion", "instanceName", "instanceUserNamed", "sessionGroupID" };
    ASSERT_EQ (doc->getNumAttributes(), attributes.size());
    for (int i = 0; i < attributes.size(); ++i)
        EXPECT_EQ (doc->getAttributeName (i), attributes[i]);
    EXPECT_EQ (doc->getIntAttribute ("stateVersion"), 2);

    juce::StringArray children;
    for (auto* child : doc->getChildIterator())
        children.add (child->getTagName());
    // The stale Fingerprint child is replaced by one written from the state, and the Unknown child
    // is gone.
    EXPECT_EQ (children.joinIntoString (","), "PARAM,Fingerprint,BleedProfiles");
    const auto* fp = doc->getChildByName ("Fingerprint");
    EXPECT_EQ (fp->getAttributeName (0), "mode");
    EXPECT_EQ (fp->getAttributeName (1), "isSnareBottom");
    EXPECT_EQ (fp->getAttributeName (2), "data");
    EXPECT_NE (fp->getChildByName ("LearnedStatistics"), nullptr);

    juce::MemoryBlock blob;
    st::writeStateBlob (*doc, blob);
    EXPECT_EQ (std::memcmp (blob.getData(), "VC2!", 4), 0);
    // Four bytes of magic, a little-endian length at offset 4, then the text and a final zero
    // byte, so the length is the size less 4 + 4 + 1 = 9.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (static_cast<char*> (blob.getData()) + 4), (juce::uint32) blob.getSize() - 9);
    EXPECT_EQ (blob[blob.getSize() - 1], 0);
}
