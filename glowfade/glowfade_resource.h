/* Control ids of the setup dialog "SETPARAMS", shared by glowfade.rc, the
   dialog procedure and the tests. OK and Cancel are IDOK (1) and IDCANCEL (2). */
#pragma once

#define IDC_USE_IN_LUMA 1000     /* "Use In channel's Luminance" */
#define IDC_USE_OUT_LUMA 1001    /* "Use Out channel's Luminance" */
#define IDC_BLACK_TO_WHITE 1002  /* "Fade from Black to White": dark pixels first */
#define IDC_WHITE_TO_BLACK 1003  /* "Fade from White to Black": bright pixels first */
