/* Control ids of the setup dialog "SETPARAMS", shared by greymatte.rc, the
   dialog procedure and the tests. OK and Cancel are IDOK (1) and IDCANCEL (2). */
#pragma once

#define IDC_BLACK_TO_WHITE 1002  /* "Fade from Black to White" */
#define IDC_WHITE_TO_BLACK 1003  /* "Fade from White to Black" */
#define IDC_FEATHERED 1004       /* "Feathered" */
#define IDC_BROWSE 1005          /* "Browse" */
#define IDC_FILE_NAME 1006       /* the control image's path */
