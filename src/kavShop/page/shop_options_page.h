// The plug-in's side of the host's options dialog: placing the shop page
// and stopping its work when the dialog closes.
#pragma once

class shopPanel;

// Adds the page "Quorel Charts" to the host's chart section and fills it with
// a shopPanel; null (with a log line) when the host gave no page.
shopPanel *setupShopOptionsPage();
// Stops a running download and resets the page's status line.
void closeShopOptionsPage(shopPanel *page);
