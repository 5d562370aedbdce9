// The desk's two sounds at the counter: one when a book is lent or
// returned, another when a scan or a book is refused. Played through Qt
// Multimedia from the WAV files compiled into the program (ui/sounds,
// written by tools/make-sounds.py). The workstation setting "音を鳴らす"
// (初期設定) turns them off; a desk without a sound device stays silent.
#pragma once

#include <functional>
#include <memory>

class QSoundEffect;

namespace ui {

class Sounds {
public:
    enum Kind { Done = 0, Refused = 1 };

    Sounds();
    ~Sounds();
    Sounds(const Sounds&) = delete;
    Sounds& operator=(const Sounds&) = delete;

    void setEnabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }

    // Plays the sound when sounds are on.
    void play(Kind kind);

    // Told of every sound played (tests listen here; with no sound device
    // the desk still tells, and plays nothing).
    std::function<void(Kind)> heard;

private:
    bool enabled_ = true;
    bool checked_ = false;  // the sound device has been looked for
    bool silent_ = false;   // no sound device
    std::unique_ptr<QSoundEffect> effects_[2];
};

}  // namespace ui
