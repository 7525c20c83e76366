#include "engine/state/PublishedEngineData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// The publisher leaves its words alone when asked to publish what they already hold; whatever
// came before, a reader must get the latest publish, down to its last byte.
TEST (EngineDataPublisher, ReadersGetTheLatestPublishWhateverCameBefore)
{
    using hoopvane::PublishedEngineData;
    const auto dataWith = [] (bool learned, double hitLevel, int lockedPartners)
    {
        PublishedEngineData d;
        d.learned = learned;
        d.fingerprint.hitLevel = hitLevel;
        d.numLockedPartners = lockedPartners; // the last field
        return d;
    };
    const auto a = dataWith (true, 0.5, 1);
    const auto firstByteChanged = dataWith (false, 0.5, 1);
    const auto middleChanged = dataWith (true, 0.25, 1);
    const auto lastWordChanged = dataWith (true, 0.5, 2);

    struct Case
    {
        const char* name;
        std::vector<const PublishedEngineData*> publishes;
    };
    const Case cases[] {
        { "the same data twice", { &a, &a } },
        { "back to the first data", { &a, &middleChanged, &a } },
        { "back and forth twice", { &a, &middleChanged, &a, &middleChanged } },
        { "a change in the first byte", { &a, &firstByteChanged } },
        { "a change in the last word", { &a, &lastWordChanged } },
    };
    for (const auto& c : cases)
    {
        hoopvane::EngineDataPublisher publisher;
        for (const auto* data : c.publishes)
            publisher.publish (*data);

        PublishedEngineData read;
        ASSERT_TRUE (publisher.read (read)) << c.name;
        EXPECT_EQ (std::memcmp (&read, c.publishes.back(), sizeof (read)), 0) << c.name;
    }
}
