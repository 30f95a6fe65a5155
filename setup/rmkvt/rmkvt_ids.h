// String ids of the uninstall relauncher.
#pragma once

#define IDS_RESTART 1
#define IDS_CAPTION 2
