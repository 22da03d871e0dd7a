#pragma once

#include "CoreMinimal.h"
#include "Input/Reply.h"
#include "Interfaces/IPv4/IPv4Endpoint.h"
#include "Types/SlateEnums.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

class SCheckBox;
class SEditableTextBox;

/** "Ok" on the creation panel with its two validated endpoints and whether UDP is chosen. */
DECLARE_DELEGATE_ThreeParams(FOnOkClicked, FIPv4Endpoint, bool, FIPv4Endpoint);

/**
 * The source creation panel: a local endpoint, a UDP/TCP choice and a remote endpoint, confirmed with "Ok". Fields
 * keep their text between presses, so one open panel can create several sources. Game thread only.
 */
class OSTRELLIVELINKRUNTIME_API SOstrelLiveLinkSourceFactory : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SOstrelLiveLinkSourceFactory) {}
		SLATE_EVENT(FOnOkClicked, OnOkClicked)
	SLATE_END_ARGS()

	void Construct(const FArguments& Args);

private:
	/** Puts back the field's initial value when the committed text is not an endpoint. */
	void OnLocalAddressCommitted(const FText& NewText, ETextCommit::Type CommitType);
	void OnRemoteAddressCommitted(const FText& NewText, ETextCommit::Type CommitType);
	/** Calls OnOkClicked when both fields hold endpoints; does nothing otherwise. Always handled. */
	FReply OnOkButtonClicked();

	TWeakPtr<SEditableTextBox> LocalAddressTextBox;
	TWeakPtr<SCheckBox> UDPCheckBox;
	TWeakPtr<SEditableTextBox> RemoteAddressTextBox;
	FOnOkClicked OkDelegate;
};
