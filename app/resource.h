/* Resource identifiers, shared by the resource script and the program. */
#pragma once

#define IDD_CONVERTER 102
#define IDI_APP 128

#define IDC_PLAIN 1000
#define IDC_THUNDER 1001
#define IDC_FLASHGET 1002
#define IDC_QQDL 1003
#define IDC_RAYFILE 1004
#define IDC_VISIT_SITE 1005

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
