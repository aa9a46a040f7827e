#pragma once
// The offer at start to restore the character editors that the last run left unsaved.
namespace bvt {

// When the journal holds entries: asks once ("Wiederherstellen", "Später", "Verwerfen") and opens
// an unsaved editor for each entry, keeps them all for the next start, or (after a second
// question) deletes them. Restored entries stay until their editors are saved or closed, so a
// crash during the restore loses nothing.
void offerJournalRestore();

} // namespace bvt
