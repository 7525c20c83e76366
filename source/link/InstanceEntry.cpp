/*
 * Copies a registry entry field by field into its fixed-size snapshot, cutting each string to its
 * buffer; claimName has no snapshot field.
 */
#include "InstanceEntry.h"

namespace hoopvane
{
void InstanceEntry::copyTo (EntrySnapshot& snapshot) const noexcept
{
    copyName (snapshot.name, name);
    copyName (snapshot.sameSourcePartner, sameSourcePartner);

    // The id is cut to at most 32 code points that also fit in 32 bytes.
    copyText (snapshot.id, idBufferBytes, id, idBufferBytes - 1);

    snapshot.mode = mode;
    snapshot.publishedFingerprint = publishedFingerprint;
    snapshot.linkEnabled = linkEnabled;
    snapshot.idHash = idHash;
    snapshot.snarePosition = snarePosition;
    snapshot.sessionGroupID = sessionGroupID;
    snapshot.fingerprintVersion = fingerprintVersion;
    snapshot.autoNamed = autoNamed;
    snapshot.lowCentroidHz = lowCentroidHz;
}
} // namespace hoopvane
