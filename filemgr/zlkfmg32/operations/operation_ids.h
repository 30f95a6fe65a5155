// Control ids of the file operations' dialogs, shared by their resources and their code.
#pragma once

// Progress and question texts.
#define IDC_OP_NAME 400      // "Deleting:", a rename dialog's name, a confirmation's name
#define IDC_OP_DIRECTORY 401 // "From Directory:", "Current Directory:"
#define IDC_OP_BYTES 403     // "Bytes Transferred:"
#define IDC_OP_FILE 411      // "Copying File:"
#define IDC_OP_PRINTING 413  // "Printing file: %s"
#define IDC_OP_RENAME 414    // "Rename: %s"
#define IDC_OP_VIEWING 415   // "Downloading file for viewing."
#define IDC_OP_NEW_NAME 421  // "With File:", "&To:"
#define IDC_OP_ICON 430

// Buttons of the questions.
#define IDC_OP_YES 6
#define IDC_OP_NO 7
#define IDC_OP_ALL 30

// Copy options.
#define IDC_ILLEGAL_RENAME 301
#define IDC_ILLEGAL_PROMPT 302
#define IDC_ILLEGAL_SKIP 303
#define IDC_RECURSIVE_COPY 310
#define IDC_EXISTING_RENAME 321
#define IDC_EXISTING_PROMPT 322
#define IDC_EXISTING_SKIP 323
#define IDC_EXISTING_OVERWRITE 324

// Delete options.
#define IDC_RECURSIVE_DELETE 341
#define IDC_CONFIRM_FILE 342
#define IDC_CONFIRM_DIR 343

// Change and create directory.
#define IDC_CD_PATH 225
#define IDC_MKDIR_PATH 226

// Search results.
#define IDC_SEARCH_STATUS 281
#define IDC_SEARCH_HITS 282
#define IDC_SEARCH_LABEL 283

#define IDC_OP_HELP 25
