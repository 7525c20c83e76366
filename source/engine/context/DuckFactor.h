#pragma once

namespace hoopvane
{
/** How far the kick and tom sources leave room for a snare's ghost-note band: 1 while the loudest
    of them stays below 0.03, 0 from 0.06 up, smoothed block by block.

    prepare() and reset() run on the preparation thread; update() on the audio thread.
*/
class DuckFactor
{
public:
    void prepare (double sampleRate) noexcept;

    /** Back to 1 (no ducking). */
    void reset() noexcept;

    /** Once per block, with the loudest envelope level the kick and tom sources publish and the
        block's length. [audio thread] */
    void update (double loudestSourceLevel, int numSamples) noexcept;

    double get() const noexcept { return duck; }

private:
    void setBlockLength (int numSamples) noexcept;

    double sampleRate = 44100.0;
    int blockLength = 0;
    double fallCoefficient = 0.0, riseCoefficient = 0.0; // for one block of blockLength samples
    double duck = 1.0;
};
} // namespace hoopvane
