#pragma once

#include "link/InstanceHash.h"
#include "link/SharedInstanceRegistry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace hoopvane::test
{
/** Ids as the processor makes them: 32 hex digits, ordered as their numbers. */
inline std::string instanceId (int n)
{
    char text[33];
    std::snprintf (text, sizeof (text), "%032x", (unsigned) n);
    return text;
}

inline Fingerprint learnedFingerprint (double hitLevel = 0.5, double centroidHz = 800.0)
{
    Fingerprint fp;
    fp.band63 = 0.4;
    fp.band250 = 0.3;
    fp.centroidHz = centroidHz;
    fp.hitLevel = hitLevel;
    fp.valid = true;
    return fp;
}

/** Every test starts and ends with an empty process-wide registry. */
class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { registry.resetForTests(); }
    void TearDown() override { registry.resetForTests(); }

    struct Instance
    {
        std::string id;
        std::int32_t hash = 0;
    };

    /** A registered instance that has learned and is linked, as peers see it. */
    Instance addLinked (int n, int mode = 1, std::int32_t group = 0, int snarePosition = 0)
    {
        Instance instance { instanceId (n), hashInstanceId (instanceId (n)) };
        registry.registerInstance (instance.id, "Drum " + std::to_string (n), mode, snarePosition);
        registry.setSessionGroup (instance.hash, group);
        registry.publishFingerprint (instance.id, learnedFingerprint(), mode, true, snarePosition, 0.0);
        return instance;
    }

    EntrySnapshot entryOf (const Instance& instance)
    {
        for (const auto& entry : registry.snapshotEntries (0))
            if (entry.idHash == instance.hash)
                return entry;
        ADD_FAILURE() << "no entry for " << instance.id;
        return {};
    }

    SharedInstanceRegistry& registry = SharedInstanceRegistry::get();
};
} // namespace hoopvane::test
