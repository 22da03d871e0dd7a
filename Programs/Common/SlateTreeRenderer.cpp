/*
 * Walks a widget tree recursively and writes it out either as indented text or as nested HTML
 * elements, appending to one output string passed down the recursion. At each level the parent
 * describes the slot of a child and the child describes its own properties; both arrive as name
 * and value pairs, which become words in the text form, and data attributes plus inline CSS in the
 * HTML form. In HTML, RenderHtmlElement and RenderHtmlChildren call each other, carrying along the
 * index path and the indentation depth.
 */
#include "SlateTreeRenderer.h"

#include "SlateDriver.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"


namespace
{
	// Escapes the backslash as well as the quote, so that a literal backslash followed by n in the
	// text stays distinct from an escaped line break.
	FString EscapeQuoted(const FString& Text)
	{
		FString Result;
		Result.AppendChar('"');
		for (int32 Index = 0; Index < Text.Len(); ++Index)
		{
			const TCHAR Char = Text[Index];
			switch (Char)
			{
			case '"':
				Result += TEXT("\\\"");
				break;
			case '\\':
				Result += TEXT("\\\\");
				break;
			case '\n':
				Result += TEXT("\\n");
				break;
			case '\r':
				Result += TEXT("\\r");
				break;
			case '\t':
				Result += TEXT("\\t");
				break;
			default:
				Result.AppendChar(Char);
			}
		}
		Result.AppendChar('"');
		return Result;
	}

	// A text is quoted even when empty, giving Text="", while a non-text property with an empty
	// value is a bare flag such as AutoHeight.
	FString FormatTextProperty(const FSlateWidgetProperty& Property)
	{
		if (Property.bIsText)
		{
			return Property.Name + TEXT("=") + EscapeQuoted(Property.Value);
		}
		return Property.Value.IsEmpty() ? Property.Name : Property.Name + TEXT("=") + Property.Value;
	}

	void RenderTextLines(const TSharedRef<SWidget>& Widget, const TArray<FSlateWidgetProperty>& SlotLayout, int32 Depth,
		FString& Out)
	{
		for (int32 Level = 0; Level < Depth; ++Level)
		{
			Out += TEXT("  ");
		}
		Out += Widget->GetTypeAsString();
		if (SlotLayout.Num() > 0)
		{
			Out += TEXT(" {");
			for (int32 Index = 0; Index < SlotLayout.Num(); ++Index)
			{
				Out += (Index > 0 ? TEXT(" ") : TEXT("")) + FormatTextProperty(SlotLayout[Index]);
			}
			Out += TEXT("}");
		}
		TArray<FSlateWidgetProperty> Properties;
		Widget->DescribeProperties(Properties);
		for (const FSlateWidgetProperty& Property : Properties)
		{
			Out += TEXT(" ") + FormatTextProperty(Property);
		}
		Out += TEXT("\n");

		const TArray<TSharedRef<SWidget>> Children = Widget->GetChildren();
		for (int32 Index = 0; Index < Children.Num(); ++Index)
		{
			// The slot belongs to the parent, so the parent describes it by child index and the
			// result is handed down to be printed on the child's own line.
			TArray<FSlateWidgetProperty> ChildLayout;
			Widget->DescribeChildSlot(Index, ChildLayout);
			RenderTextLines(Children[Index], ChildLayout, Depth + 1, Out);
		}
	}

	/** "WidthOverride" -> "width-override": a hyphen where a capital follows a lower-case letter or a digit. */
	FString ToAttributeName(const FString& PropertyName)
	{
		FString Result(TEXT("data-"));
		for (int32 Index = 0; Index < PropertyName.Len(); ++Index)
		{
			const TCHAR Char = PropertyName[Index];
			const bool bUpper = Char >= 'A' && Char <= 'Z';
			if (bUpper && Index > 0)
			{
				// A capital after another capital gets no hyphen, so "HAlign" becomes
				// "data-halign", while "FillWidth" becomes "data-fill-width".
				const TCHAR Previous = PropertyName[Index - 1];
				if ((Previous >= 'a' && Previous <= 'z') || (Previous >= '0' && Previous <= '9'))
				{
					Result.AppendChar('-');
				}
			}
			Result.AppendChar(bUpper ? TCHAR(Char - 'A' + 'a') : Char);
		}
		return Result;
	}

	FString PropertyAttributes(const TArray<FSlateWidgetProperty>& Properties)
	{
		FString Result;
		for (const FSlateWidgetProperty& Property : Properties)
		{
			// A flag without a value still gets an attribute, as in data-auto-height="", so a
			// style sheet or script can select on its presence.
			Result += TEXT(" ") + ToAttributeName(Property.Name) + TEXT("=\"") + FSlateTreeRenderer::EscapeHtml(Property.Value) +
				TEXT("\"");
		}
		return Result;
	}

	// Returns a pointer into Properties, or null when the name is absent. It holds only as long as
	// the array is neither changed nor destroyed.
	const FSlateWidgetProperty* FindProperty(const TArray<FSlateWidgetProperty>& Properties, const TCHAR* Name)
	{
		for (const FSlateWidgetProperty& Property : Properties)
		{
			if (Property.Name.Equals(Name, ESearchCase::CaseSensitive))
			{
				return &Property;
			}
		}
		return nullptr;
	}

	/** CSS padding (top right bottom left) from a described margin: "4" or "Left,Top,Right,Bottom". */
	FString PaddingStyle(const FString& Margin)
	{
		TArray<FString> Sides;
		Margin.ParseIntoArray(Sides, TEXT(","));
		if (Sides.Num() == 4)
		{
			// The described order starts at the left and the CSS order at the top, so "1,2,3,4"
			// becomes padding:2px 3px 4px 1px.
			return FString::Printf(TEXT("padding:%spx %spx %spx %spx;"), *Sides[1], *Sides[2], *Sides[3], *Sides[0]);
		}
		return FString::Printf(TEXT("padding:%spx;"), *Margin);
	}

	/** Inline style of the div that places a child as its slot's layout says. */
	FString SlotStyle(const TArray<FSlateWidgetProperty>& Layout)
	{
		FString Style;
		if (FindProperty(Layout, TEXT("AutoHeight")) || FindProperty(Layout, TEXT("AutoWidth")))
		{
			Style += TEXT("flex:0 0 auto;");
		}
		// A slot's fill weight is read from FillHeight first and from FillWidth only when that is
		// absent.
		const FSlateWidgetProperty* Fill = FindProperty(Layout, TEXT("FillHeight"));
		Fill = Fill ? Fill : FindProperty(Layout, TEXT("FillWidth"));
		if (Fill)
		{
			// The zero basis makes siblings share the room by weight alone, not by content size:
			// weights 1 and 3 get a quarter and three quarters. The min-width of 0 lets a child
			// become narrower than its content. Coming after the auto rule, this flex value wins
			// if both are present.
			Style += FString::Printf(TEXT("flex:%s 1 0px;min-width:0;"), *Fill->Value);
		}

		// The slot div is a column whatever the panel's direction, so horizontal alignment is
		// always the cross axis (align-items) and vertical alignment the main axis
		// (justify-content).
		Style += TEXT("display:flex;flex-direction:column;");
		const FSlateWidgetProperty* HAlign = FindProperty(Layout, TEXT("HAlign"));
		// A slot that does not mention HAlign is treated as Fill, which stretches the child across
		// the slot.
		const FString Horizontal = HAlign ? HAlign->Value : FString(TEXT("Fill"));
		Style += Horizontal.Equals(TEXT("Left"))	   ? TEXT("align-items:flex-start;")
				 : Horizontal.Equals(TEXT("Center")) ? TEXT("align-items:center;")
				 : Horizontal.Equals(TEXT("Right"))  ? TEXT("align-items:flex-end;")
												   : TEXT("align-items:stretch;");
		const FSlateWidgetProperty* VAlign = FindProperty(Layout, TEXT("VAlign"));
		// Without VAlign nothing is written and the CSS default packs the child at the top, as
		// does a value other than Center or Bottom.
		if (VAlign)
		{
			Style += VAlign->Value.Equals(TEXT("Center"))	? TEXT("justify-content:center;")
					 : VAlign->Value.Equals(TEXT("Bottom")) ? TEXT("justify-content:flex-end;")
															: TEXT("justify-content:flex-start;");
		}
		if (const FSlateWidgetProperty* Padding = FindProperty(Layout, TEXT("Padding")))
		{
			Style += PaddingStyle(Padding->Value);
		}
		return Style;
	}

	/** Inline style of a widget's own element. */
	FString WidgetStyle(const TSharedRef<SWidget>& Widget, const TArray<FSlateWidgetProperty>& Properties)
	{
		FString Style;
		// The cast also accepts classes derived from SBoxPanel. The panel's direction decides
		// which way the flex weights of its slot divs act.
		if (const TSharedPtr<SBoxPanel> Panel = FSlateDriver::Cast<SBoxPanel>(Widget))
		{
			Style += Panel->GetOrientation() == Orient_Vertical ? TEXT("display:flex;flex-direction:column;")
																: TEXT("display:flex;flex-direction:row;");
		}
		if (const FSlateWidgetProperty* Width = FindProperty(Properties, TEXT("WidthOverride")))
		{
			Style += FString::Printf(TEXT("width:%spx;"), *Width->Value);
		}
		if (const FSlateWidgetProperty* Height = FindProperty(Properties, TEXT("HeightOverride")))
		{
			Style += FString::Printf(TEXT("height:%spx;"), *Height->Value);
		}
		// Begins with a space because the caller appends it straight after the other attributes; a
		// widget with nothing to style gets no style attribute at all.
		return Style.IsEmpty() ? FString() : TEXT(" style=\"") + Style + TEXT("\"");
	}

	void Indent(int32 Depth, FString& Out)
	{
		for (int32 Level = 0; Level < Depth; ++Level)
		{
			Out.AppendChar('\t');
		}
	}

	// Declared ahead because elements and children render each other recursively.
	void RenderHtmlElement(const TSharedRef<SWidget>& Widget, const FString& Path, int32 Depth, FString& Out);

	void RenderHtmlChildren(const TSharedRef<SWidget>& Widget, const FString& Path, int32 Depth, FString& Out)
	{
		const TArray<TSharedRef<SWidget>> Children = Widget->GetChildren();
		for (int32 Index = 0; Index < Children.Num(); ++Index)
		{
			// Counts children exactly as FSlateDriver::GetWidgetPath does, so a data-path taken
			// from the HTML leads FindWidgetByPath to the same widget. Slot divs add nothing to
			// the path.
			const FString ChildPath = Path + TEXT(".") + FString::FromInt(Index);
			TArray<FSlateWidgetProperty> Layout;
			Widget->DescribeChildSlot(Index, Layout);
			// A child whose slot has no layout is written directly into the parent's element,
			// without a wrapper and at the same depth.
			if (Layout.Num() == 0)
			{
				RenderHtmlElement(Children[Index], ChildPath, Depth, Out);
				continue;
			}
			Indent(Depth, Out);
			Out += TEXT("<div class=\"slate-slot\"") + PropertyAttributes(Layout) + TEXT(" style=\"") + SlotStyle(Layout) +
				TEXT("\">\n");
			RenderHtmlElement(Children[Index], ChildPath, Depth + 1, Out);
			Indent(Depth, Out);
			Out += TEXT("</div>\n");
		}
	}

	void RenderHtmlElement(const TSharedRef<SWidget>& Widget, const FString& Path, int32 Depth, FString& Out)
	{
		TArray<FSlateWidgetProperty> Properties;
		Widget->DescribeProperties(Properties);
		const FString Type = FSlateTreeRenderer::EscapeHtml(Widget->GetTypeAsString());
		const FString Attributes = TEXT(" class=\"slate-") + Type + TEXT("\" data-widget=\"") + Type + TEXT("\" data-path=\"") +
			Path + TEXT("\"") + PropertyAttributes(Properties) + WidgetStyle(Widget, Properties);

		Indent(Depth, Out);
		// Text blocks and text fields return early, before any children are rendered. The text
		// stands on one line with its tags, so indentation does not become part of the content.
		if (const TSharedPtr<STextBlock> TextBlock = FSlateDriver::Cast<STextBlock>(Widget))
		{
			Out += TEXT("<span") + Attributes + TEXT(">") + FSlateTreeRenderer::EscapeHtml(TextBlock->GetText().ToString()) +
				TEXT("</span>\n");
			return;
		}
		if (const TSharedPtr<SEditableTextBox> TextBox = FSlateDriver::Cast<SEditableTextBox>(Widget))
		{
			// An input element has no end tag in HTML, so neither a CloseTag nor children follow.
			Out += TEXT("<input type=\"text\"") + Attributes + TEXT(" value=\"") +
				FSlateTreeRenderer::EscapeHtml(TextBox->GetText().ToString()) + TEXT("\"");
			const FString Hint = TextBox->GetHintText().ToString();
			if (!Hint.IsEmpty())
			{
				Out += TEXT(" placeholder=\"") + FSlateTreeRenderer::EscapeHtml(Hint) + TEXT("\"");
			}
			Out += TEXT(">\n");
			return;
		}

		FString CloseTag;
		if (const TSharedPtr<SCheckBox> CheckBox = FSlateDriver::Cast<SCheckBox>(Widget))
		{
			// The checkbox input comes first inside the label and the widget's children follow it,
			// so in a browser a click on the caption toggles the box.
			Out += TEXT("<label") + Attributes + TEXT("><input type=\"checkbox\"") +
				(CheckBox->IsChecked() ? TEXT(" checked") : TEXT("")) + TEXT(">\n");
			CloseTag = TEXT("</label>\n");
		}
		else if (FSlateDriver::Cast<SButton>(Widget).IsValid())
		{
			Out += TEXT("<button type=\"button\"") + Attributes + TEXT(">\n");
			CloseTag = TEXT("</button>\n");
		}
		else
		{
			Out += TEXT("<div") + Attributes + TEXT(">\n");
			CloseTag = TEXT("</div>\n");
		}
		// The branches above have only opened the element; the children must be written before
		// CloseTag for the nesting to match the tree.
		RenderHtmlChildren(Widget, Path, Depth + 1, Out);
		Indent(Depth, Out);
		Out += CloseTag;
	}
}

FString FSlateTreeRenderer::RenderText(const TSharedRef<SWidget>& Root)
{
	FString Out;
	// The root sits in no slot, hence the empty layout, which also leaves out the braces.
	RenderTextLines(Root, TArray<FSlateWidgetProperty>(), 0, Out);
	return Out;
}

FString FSlateTreeRenderer::RenderHtml(const TSharedRef<SWidget>& Root)
{
	FString Out;
	RenderHtmlElement(Root, TEXT("0"), 0, Out);
	return Out;
}

FString FSlateTreeRenderer::EscapeHtml(const FString& Text)
{
	FString Result;
	Result.Reserve(Text.Len());
	for (int32 Index = 0; Index < Text.Len(); ++Index)
	{
		const TCHAR Char = Text[Index];
		// Each input character is replaced once in a single pass, so the ampersand of an inserted
		// reference is not escaped again. Escaping a text that is already escaped does change it:
		// "&lt;" becomes "&amp;lt;".
		switch (Char)
		{
		case '&':
			Result += TEXT("&amp;");
			break;
		case '<':
			Result += TEXT("&lt;");
			break;
		case '>':
			Result += TEXT("&gt;");
			break;
		case '"':
			Result += TEXT("&quot;");
			break;
		case '\'':
			Result += TEXT("&#39;");
			break;
		default:
			Result.AppendChar(Char);
		}
	}
	return Result;
}
