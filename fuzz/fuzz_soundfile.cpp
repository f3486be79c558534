// The sound-file reader: any bytes give a sound or no sound, never a fault, and never more
// samples than its cap.
#include "fuzzinput.h"
#include "platform/soundfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString file = FuzzInput::path("sound.wav");
    if (!FuzzInput::put(file, data, size))
        return 0;
    SoundData sound;
    QString error;
    if (SoundFile::read(file, &sound, &error)) {
        FUZZ_REQUIRE(sound.samples.size() <= SoundFile::MaxSamples);
        FUZZ_REQUIRE(sound.channels > 0 && sound.sampleRate > 0);
        FUZZ_REQUIRE(sound.samples.size() % sound.channels == 0);
    } else {
        FUZZ_REQUIRE(sound.isNull() && !error.isEmpty());
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzInput::isolate();
    return 0;
}
