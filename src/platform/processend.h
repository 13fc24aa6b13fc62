#pragma once

// The one way the client ends itself "at once with exit code 0": whatever must reach the disk
// is flushed, then the process-end seam runs (_exit in production, so no destructor and no
// window gets a say). In tests the seam records the call and returns; callers therefore return
// right after it and leave nothing half done.
void endProcessNow(int exitCode = 0);
