/*
 * Turns a Kind into a sound: its value indexes both the path table and the effects, which are
 * created together on first need and then reused.
 */
#include "ui/Sounds.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace ui {

namespace {
// Ordered as Kind: Again (2) picks again.wav.
const char* const Files[] = {"qrc:/sounds/done.wav", "qrc:/sounds/refused.wav", "qrc:/sounds/again.wav",
                             "qrc:/sounds/outside.wav", "qrc:/sounds/discarded.wav"};
static_assert(sizeof(Files) / sizeof(Files[0]) == Sounds::KindCount);
}

Sounds::Sounds() = default;
// Defined here because destroying effects_ needs the complete QSoundEffect.
Sounds::~Sounds() = default;

void Sounds::play(Kind kind) {
    if (!enabled_) return;
    if (heard) heard(kind);
    if (!checked_) {
        // Looked for once, when the first sound is wanted: a desk that never
        // sounds never loads the sound system.
        checked_ = true;
        // Only the variable's presence counts, so even "0" silences.
        silent_ = qEnvironmentVariableIsSet("KIVO_NO_SOUND") || QMediaDevices::audioOutputs().isEmpty();
        if (!silent_) {
            for (int i = 0; i < KindCount; ++i) {
                effects_[i] = std::make_unique<QSoundEffect>();
                effects_[i]->setSource(QUrl(QLatin1String(Files[i])));
                effects_[i]->setVolume(0.8f);
            }
        }
    }
    // When silent, effects_ holds only null pointers.
    if (silent_) return;
    QSoundEffect* effect = effects_[kind].get();
    effect->stop();
    effect->play();
}

}  // namespace ui
