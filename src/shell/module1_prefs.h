#pragma once
// Teacher preferences (the preferences file) and the pupil's own options that overwrite eight of them.
#include <QColor>
#include <QString>

#include "shell/teacherpassword.h"

namespace Module1 {
inline bool IncorrectSound = false;
inline bool Talkative = false;
inline bool CaseSensitive = false;
inline bool HideDesktop = false;
inline bool TeacherMode = false;
inline TeacherPasswordHash TeacherPassword;
inline bool RequirePupilPasswords = false;
inline bool DHistoryClearing = false;
inline bool DTestSelecting = false;
inline bool DNumberWords = false;
inline bool DIntegrate = false;
inline bool DNewPupil = false;
inline bool DPassword = false;
inline bool SpeakLetters = false;
inline bool NoCancelTest = false;
inline bool DRetry = false;
inline bool SelClassLaunch = false;
// InitSpeech overwrites this with the fallback that worked, so a later save stores that name.
inline QString Voice;
inline bool RememberUser = false;
inline QColor bcolor = QColor(0, 0, 0);
inline bool DUserPrefs = false;
inline bool IndividualAccountMode = false;
inline bool useVoiceRecording = false;
inline bool PreviewWordList = false;
inline bool AutoUpdate = false;
inline bool TypeCorrection = false;
} // namespace Module1
