#pragma once

// The page control's tab bar as assistive technology sees it: a page-tab list whose tabs are the
// visible pages, each named by its title with its count as the tab shows it ("Sepet (3)"), the
// current one selected; pressing a tab opens its page.

// Registers the factory once per process; the page control's tab bar calls it.
void installPageTabsAccessibility();
