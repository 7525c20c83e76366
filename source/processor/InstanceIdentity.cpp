#include "InstanceIdentity.h"

namespace hoopvane
{
juce::String makeInstanceId()
{
    return juce::Uuid().toString();
}
} // namespace hoopvane
