#pragma once
// Data folders, program objects, shared flags and constants.
#include "shell/qvarray.h"

class SpeechChannel;
class Thread1;
class Thread5;
class SpeechTimerClass;

namespace Module1 {
inline bool NetworkActive = false;
inline QString NetworkFolder;
inline QString nf; // network folder being created

inline SpeechChannel *sc = nullptr;
inline Thread1 *Threader = nullptr;
inline Thread5 *Threadz = nullptr;
inline SpeechTimerClass *SpeechTimer = nullptr;

inline QStringList SayQueue = QStringList(1); // element 0 is never spoken

inline bool PrefsRead = false;
inline bool spk = false;
inline bool MovieIsPlaying = false;
inline int idlecount = 0; // ticks (1/60 s) of the owl's next idle remark
inline int OwlMode = 0;
inline bool ShiftIsDown = false;
inline int stater = 0;
inline bool QuitWindowClose = false;
// The run is ending without a question (a signal, the session's end): windows close silently.
inline bool EndingQuietly = false;
inline bool TestWindowClose = false;
inline bool TestEditorOpen = false;
inline bool stopmerge = false;
inline int OwlBodyFrame = 0;
inline int permwidth = 0;

inline QString vchr13;
inline QString vchr17;
inline QString vchr47;
inline int spelloutX = 10;
inline int spelloutY = 38;
} // namespace Module1
