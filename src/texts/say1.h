/*
 * Keeps the common words as one X-macro list, ZELT_SAY1_TEXTS, in which each X(Name, "English")
 * row names a getter and gives its English default; the list itself produces nothing until it is
 * handed a macro to use as X. Below, ZELT_TEXTS_DECLARE hands it ZELT_TEXT_GETTER_DECLARATION, so
 * every row becomes the declaration of a QString getter in namespace Say1 with an optional
 * language argument. Because every use is generated from the same rows, a row added or removed
 * here changes all of them together. Rows with equal English text, such as QuitApp and
 * MenuFileQuit, stay separate getters, and lookup passes the key as the disambiguation, so they
 * also stay separate entries for a translator.
 */
#pragma once

#include "texts/localized.h"

// Common words many windows share: buttons and answers, menus, comparison words, month names,
// status words. Adding a constant is one row here.
#define ZELT_SAY1_TEXTS(X)                                                                             \
    /* Buttons and answers */                                                                          \
    X(Okay, "Okay")                                                                                    \
    X(Cancel, "Cancel")                                                                                \
    X(Proceed, "Proceed")                                                                              \
    X(Ignore, "Ignore")                                                                                \
    X(SaveSettings, "Save settings")                                                                   \
    X(Close, "Close")                                                                                  \
    X(Save, "Save")                                                                                    \
    X(Delete, "Delete")                                                                                \
    X(Replace, "Replace")                                                                              \
    X(Append, "Append")                                                                                \
    X(OpenFile, "Open file...")                                                                        \
    X(Print, "Print...")                                                                               \
    X(Reload, "Reload")                                                                                \
    X(QuitApp, "Quit application")                                                                    \
    X(QuitAppNow, "Quit application now...")                                                           \
    /* Menus */                                                                                        \
    X(MenuFileQuit, "Quit application")                                                                \
    X(Edit, "Edit")                                                                                    \
    X(Undo, "Undo")                                                                                    \
    X(Cut, "Cut")                                                                                      \
    X(Copy, "Copy")                                                                                    \
    X(Paste, "Insert")                                                                                 \
    X(SelectAll, "Select all")                                                                         \
    X(MenuAdmin, "Administration")                                                                     \
    X(MenuAdminGeneralSettings, "General preferences...")                                              \
    X(MenuAdminLogs, "View log files...")                                                              \
    X(MenuAssistance, "Assistance")                                                                    \
    X(MenuAssistanceAbout, "About this software")                                                      \
    X(MenuAssistanceChkUpdates, "Check for updates now...")                                            \
    X(MenuAssistanceCustServ, "-> Help and Support Center")                                            \
    /* Comparison words */                                                                             \
    X(CompareContains, "contains")                                                                     \
    X(CompareDoesNotContain, "does not contain")                                                       \
    X(CompareIsEqualTo, "is equal to")                                                                 \
    X(CompareIsNotEqualTo, "is not equal to")                                                          \
    X(CompareBeginsWith, "begins with")                                                                \
    X(CompareEndsWith, "ends with")                                                                    \
    X(CompareGreaterThan, "greater than")                                                              \
    X(CompareLessThan, "less than")                                                                    \
    /* Month names */                                                                                  \
    X(January, "January")                                                                              \
    X(February, "February")                                                                            \
    X(March, "March")                                                                                  \
    X(April, "April")                                                                                  \
    X(May, "May")                                                                                      \
    X(June, "June")                                                                                    \
    X(July, "July")                                                                                    \
    X(August, "August")                                                                                \
    X(September, "September")                                                                          \
    X(October, "October")                                                                              \
    X(November, "November")                                                                            \
    X(December, "December")                                                                            \
    /* Status words and notices */                                                                     \
    X(Pending, "Pending")                                                                              \
    X(Error, "Error")                                                                                  \
    X(Timeout, "Timeout")                                                                              \
    X(Notification, "Notification")                                                                    \
    X(WorkingPleaseWait, "I'm working; please wait...")                                                \
    X(PleaseWait, "Please wait...")                                                                    \
    X(SelectEntry, "Please select...")                                                                 \
    X(NumberOf, "of")

// Each getter returns its constant's text in the current language ("Say1.Okay" -> "Okay").
namespace Say1 {
// Expands to one declaration per row: X(Okay, "Okay") becomes QString Okay(const QString &language
// = QString()); and the English text is dropped at this point. Names must be unique within the
// list, because a second row with the same name would repeat the default argument in the same
// scope, which C++ rejects. Every row but the last ends in a backslash, so a row appended at the
// end needs a backslash added to the row before it. The block comments between rows are removed
// before the macro expands, so they cost nothing in the expansion.
ZELT_TEXTS_DECLARE(ZELT_SAY1_TEXTS)
} // namespace Say1
