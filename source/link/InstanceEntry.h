#pragma once

#include "EntrySnapshot.h"
#include "engine/detection/Fingerprint.h"

#include <cstdint>
#include <string>

namespace hoopvane
{
/** One registered instance, as the registry keeps it under its lock. */
struct InstanceEntry
{
    std::string id;
    std::string name;
    std::int32_t mode = 2;
    Fingerprint publishedFingerprint;
    bool linkEnabled = false;
    std::int32_t idHash = 0;
    std::int32_t snarePosition = 0;
    std::string sameSourcePartner;
    std::int32_t sessionGroupID = 0;
    std::int32_t fingerprintVersion = 0;
    bool autoNamed = true;
    double lowCentroidHz = 0.0;

    /** The name the instance was registered or last user-named with. A reloaded partner names
        it this way, and the automatic naming may have renamed it before the claim is made. */
    std::string claimName;

    bool answersTo (const std::string& partnerName) const noexcept
    {
        return ! partnerName.empty() && (partnerName == name || partnerName == claimName);
    }

    /** Fills a snapshot without allocating. [audio thread] */
    void copyTo (EntrySnapshot& snapshot) const noexcept;
};

/** What is remembered of an instance whose entry was parked or removed. */
struct PendingEntry
{
    std::string id;
    std::int32_t idHash = 0;
    std::int32_t mode = 2;
    std::int32_t fingerprintVersion = 0;
    std::int32_t sessionGroupID = 0;
    bool autoNamed = true;
    std::string name;
};
} // namespace hoopvane
