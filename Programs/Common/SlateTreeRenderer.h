#pragma once

#include "Containers/UnrealString.h"
#include "Templates/SharedPointer.h"
#include "Widgets/SWidget.h"

/**
 * Shows a widget tree without a screen: as indented text for logs and tests, or as an HTML fragment for a browser.
 * Both forms list each widget's type, the layout of the slot that holds it and its own properties
 * (SWidget::DescribeChildSlot and SWidget::DescribeProperties). Game thread only.
 */
class FSlateTreeRenderer
{
public:
	/**
	 * One line per widget, depth first, indented by two spaces per level:
	 * `Type {SlotLayout ...} Name=Value Name="text"`, e.g. `SEditableTextBox {FillWidth=0.5 HAlign=Right} Text="a b"`.
	 * The braces are left out when the slot has nothing to say; texts are quoted with '"', '\\' and line breaks
	 * escaped as \" \\ \n. Every line ends with '\n'.
	 */
	static FString RenderText(const TSharedRef<SWidget>& Root);

	/**
	 * A standalone HTML fragment (no page or script around it) whose nested elements mirror the tree: text blocks
	 * become spans, text fields text inputs, check boxes labels around a checkbox input, buttons buttons, every other
	 * widget a div; each child of a slot with a layout sits in a div of class "slate-slot" whose inline style places
	 * it. Each widget's element carries class "slate-<Type>", data-widget="<Type>", data-path (see
	 * FSlateDriver::GetWidgetPath) and one data attribute per property (WidthOverride becomes data-width-override).
	 * All text is escaped.
	 */
	static FString RenderHtml(const TSharedRef<SWidget>& Root);

	/** Text with &, <, >, " and ' replaced by their character references, fit for element content and attributes. */
	static FString EscapeHtml(const FString& Text);
};
