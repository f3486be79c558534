#pragma once

namespace Module1 {
// Asks for the teacher password unless none is required; true when the guarded command may
// run. A cancelled prompt opens nothing; a wrong entry beeps and says so.
bool TeacherGate();
} // namespace Module1
