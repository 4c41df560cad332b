// Which installed chart sets have a newer index than the one stored beside them.
#pragma once

// 0, or the last non-zero result of an index download.
int doUpdateCheck();
