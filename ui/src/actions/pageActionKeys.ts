// The keys of the page-wide board, in one place so that two views never share a key by accident and
// the views that must share one (every press that connects) name the same.
export type PageActionKey =
  | "connection" // connect, disconnect, select-and-connect, the prompt's answers
  | "renewal" // a renewal channel's links, then opening one
  | "redeem"
  | "installHelper"
  | "supportSend"
  | "pickLocation" // select from the locations view; it reconnects while connected
  | "refreshLocations"
  | "refreshSubscription"
  | "splitRecommendation"
  | "deleteImported" // :<id>
  | "deleteServerList"; // :<id>
